/*
 * Turns text with IRC control codes into runs of the text control. AppendCodedText gathers plain
 * characters in a pending string and writes them out before a code changes the current flags or
 * colour, so each stretch gets the look in force when it was read. The bold, underline and italic
 * states are members and carry over from one call to the next.
 */
#include "ui/text/ircattributes.h"

#include <utility>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsControlCode(char c)
{
    return c == 0x02 || c == 0x03 || c == 0x0F || c == 0x16 || c == 0x1F;
}

} // namespace

std::string FormatTimeStamp(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    const std::size_t n = std::strftime(buf, sizeof buf, "%H:%M ", &local);
    return std::string(buf, n);
}

void CIrcTextAttributes::SetTextColor(COLORREF cr)
{
    if (cr == COLOR_TEXT_DEFAULT)
        m_text.SetCurrentDefaultColor();
    else
        m_text.SetCurrentColor(cr);
}

void CIrcTextAttributes::FlushText(std::string& pending)
{
    if (!pending.empty()) {
        m_text.AppendText(pending.c_str());
        pending.clear();
    }
}

void CIrcTextAttributes::Toggle(int& state, int flag, BOOL bIgnore, std::string& pending)
{
    // A forced attribute ignores its code, and the pending text runs on unbroken.
    if (state == ATTR_FORCED)
        return;
    FlushText(pending);
    if (state == ATTR_OFF) {
        state = ATTR_ON;
        // When ignoring, the state still flips and only the control's flags stay as they are.
        if (!bIgnore)
            m_text.SetCurrentFlags(m_text.GetCurrentFlags() | flag);
    } else {
        state = ATTR_OFF;
        if (!bIgnore)
            m_text.SetCurrentFlags(m_text.GetCurrentFlags() & ~flag);
    }
}

void CIrcTextAttributes::AppendCodedText(std::string_view text, BOOL bIgnore)
{
    std::string pending;
    for (std::size_t i = 0; i < text.size();) {
        switch (text[i]) {
        case 0x02:
            Toggle(m_nBoldState, RUN_BOLD, bIgnore, pending);
            break;
        case 0x1F:
            Toggle(m_nUnderlineState, RUN_UNDERLINE, bIgnore, pending);
            break;
        case 0x16:
            Toggle(m_nItalicState, RUN_ITALIC, bIgnore, pending);
            break;
        case 0x0F: {
            FlushText(pending);
            int flags = m_text.GetCurrentFlags();
            for (auto [state, flag] : {std::pair<int*, int>{&m_nBoldState, RUN_BOLD},
                                       {&m_nUnderlineState, RUN_UNDERLINE},
                                       {&m_nItalicState, RUN_ITALIC}})
                if (*state != ATTR_FORCED) {
                    // Clears just the attributes that are not forced, then goes back to the line's
                    // own colour.
                    flags &= ~flag;
                    *state = ATTR_OFF;
                }
            m_text.SetCurrentFlags(flags);
            SetTextColor(m_crKindColor);
            break;
        }
        case 0x03:
            FlushText(pending);
            // The count returned covers the code and its digits, so the shared step at the loop's
            // end is skipped.
            i += ParseColorCode(i, text, bIgnore);
            continue;
        default: {
            // Everything up to the next control code goes to the pending text at once.
            std::size_t j = i + 1;
            while (j < text.size() && !IsControlCode(text[j]))
                ++j;
            pending.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        }
        ++i;
    }
    FlushText(pending);
}

int CIrcTextAttributes::ParseColorCode(std::size_t pos, std::string_view text, BOOL bIgnore)
{
    std::size_t i = pos + 1;
    // A bare code without a digit restores the line's own colour, even when colours are ignored.
    if (i >= text.size() || !IsDigit(text[i])) {
        SetTextColor(m_crKindColor);
        return 1;
    }
    int color = text[i++] - '0';
    // At most two digits belong to the colour: after the code, "123" gives colour 12 and the text
    // "3".
    if (i < text.size() && IsDigit(text[i]))
        color = color * 10 + (text[i++] - '0');
    // A background number is taken and not shown.
    if (i + 1 < text.size() && text[i] == ',' && IsDigit(text[i + 1])) {
        // The comma is taken only with a digit after it, so in "4,x" it stays text. For "04,12hi"
        // the result is 6: the code byte, two digits, the comma and two more digits.
        i += 2;
        if (i < text.size() && IsDigit(text[i]))
            ++i;
    }
    // The remainder keeps the index within 0 to 15; 99 becomes 3. When ignored, the digits are
    // still consumed and do not show up as text.
    if (!bIgnore)
        SetTextColor(kIrcColors[color % 16]);
    return static_cast<int>(i - pos);
}
