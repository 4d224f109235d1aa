/*
 * Number tests judge a whole text, while the readers take a numeric prefix and ignore the rest.
 * The readers never call the tests, so a caller that must reject "12abc" has to test first:
 * IsNumber refuses it, yet both readers return 12. Writing a real goes through TrimNumberText,
 * which itself relies on IsNumber. The one piece of shared state is a C locale object, created on
 * first use and kept.
 */
#include "script/interp/scriptnumber.h"

#include <array>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsExcluded(std::string_view text)
{
    return text.empty() || text == "." || text == "e" || text == "+" || text == "-";
}

// Digits and points, the first byte also a sign.
bool IsPlainNumber(std::string_view text)
{
    if (IsExcluded(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c) || c == '.' || (i == 0 && (c == '+' || c == '-')))
            continue;
        return false;
    }
    return true;
}

// Made once and never freed; the initialization of a function-local static is thread-safe.
locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

} // namespace

bool IsNumber(std::string_view text)
{
    if (IsExcluded(text))
        return false;
    // Split at the first "e": "-3e+4" is tested as "-3" and "+4". A leading "e" falls through to
    // the plain test, which refuses the letter.
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos || e == 0)
        return IsPlainNumber(text);
    const std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1);
    if (exponent.empty() || exponent.find('e') != std::string_view::npos ||
        exponent.find('.') != std::string_view::npos)
        return false;
    return IsPlainNumber(mantissa) && IsPlainNumber(exponent);
}

bool IsInteger(std::string_view text)
{
    if (IsExcluded(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c) || (i == 0 && (c == '+' || c == '-')))
            continue;
        return false;
    }
    return true;
}

void TrimNumberText(std::string& text)
{
    // Only a fraction loses zeros: "100" and "1e10" are whole numbers as they stand.
    if (!IsNumber(text) || text.find('.') == std::string::npos || text.find('e') != std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

int ReadScriptInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps v far from overflow however many digits follow. The limit is one
        // above INT_MAX so that "-2147483648" is read in full before the sign is applied.
        if (v > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double ReadScriptReal(std::string_view text)
{
    // Only the decimal form is read: no "inf", "nan" or hexadecimal, which strtod would take.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Look ahead with j and move i only once an exponent digit is found, so "2e+" is read as
        // 2.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // The copy supplies the terminating NUL that strtod_l needs and ends where the scan did:
    // "0x10" passes only "0".
    const std::string number(text.substr(start, i - start));
    return ::strtod_l(number.c_str(), nullptr, CLocale());
}

std::string FormatScriptInteger(int value)
{
    return std::to_string(value);
}

std::string FormatScriptReal(double value)
{
    // Fixed notation of the largest double has 309 digits before the point.
    std::array<char, 400> buffer;
    // Sign, 309 digits, point and 6 decimals make 317 characters, so the buffer cannot run out and
    // r.ec needs no check. An infinity or NaN comes out as letters, which TrimNumberText leaves
    // alone.
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, 6);
    std::string text(buffer.data(), r.ptr);
    TrimNumberText(text);
    return text;
}
