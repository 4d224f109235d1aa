/*
 * Fills placeholders in one pass over a Shift-JIS format, stepping over whole characters.
 * FormatString only loads the text and hands it to FormatText. Arguments are appended without
 * being scanned, so a % inside one stays as it is. The byte limit is applied last, to the finished
 * text.
 */
#include "res/textformat.h"

#include <vector>

#include "platform/sjis.h"
#include "res/stringtable.h"

std::string FormatText(std::string_view fmt, std::initializer_list<std::string_view> args, std::size_t maxBytes)
{
    const std::vector<std::string_view> list(args);
    std::size_t next = 0;
    std::string out;
    out.reserve(fmt.size() + 16 * list.size());
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        // A trail byte of the format is never the start of a placeholder.
        const std::size_t len = SjisCharLen(fmt, i);
        if (len > 1) {
            out.append(fmt.substr(i, len));
            i += len - 1;
            continue;
        }
        const char c = fmt[i];
        const char d = i + 1 < fmt.size() ? fmt[i + 1] : '\0';
        if (c != '%' || d == '\0') {
            out += c;
            continue;
        }
        if (d == '%') {
            out += '%';
        } else if (d == 's' || d == 'd') {
            if (next < list.size())
                out.append(list[next]);
            // Counts even when the argument is missing. Numbered placeholders leave next alone:
            // with the arguments a and b, "%2%s%s" gives "bab".
            ++next;
        } else if (d >= '1' && d <= '9') {
            const std::size_t n = static_cast<std::size_t>(d - '1');
            if (n < list.size())
                out.append(list[n]);
        } else {
            // Only the % is copied and i stays on it, so the next round copies the following
            // character: "%x" comes out unchanged.
            out += c;
            continue;
        }
        ++i;
    }
    if (out.size() > maxBytes)
        out.resize(SjisCutLength(out, maxBytes));
    return out;
}

std::string FormatString(UINT nID, std::initializer_list<std::string_view> args, std::size_t maxBytes)
{
    return FormatText(LoadString(nID), args, maxBytes);
}
