/*
 * Cuts script texts into lists of lines or words and puts lists back together, and gives the
 * trimming and case-blind comparison the other script code builds on. SplitTrimmedLines runs a
 * text through SplitLines, then each line through TrimScriptText. Results go to lists or strings
 * the caller owns, and no state is kept between calls.
 */
#include "script/interp/scripttext.h"

#include "platform/sjis.h"
#include "settings/strutil.h"

BOOL SplitStringAppend(const std::string& text, CStringList& list, const std::string& separator)
{
    if (text.empty())
        return FALSE;
    CStringList pieces;
    SplitString(text, pieces, separator);
    // Moves the pieces behind the entries already in the list without copying them.
    list.splice(list.end(), pieces);
    return TRUE;
}

BOOL SplitLines(const std::string& text, CStringList& list)
{
    return SplitStringAppend(text, list, "\r\n");
}

BOOL JoinStringListTerminated(const CStringList& list, std::string& out, const std::string& separator)
{
    if (list.empty())
        return FALSE;
    for (const std::string& entry : list) {
        out += entry;
        out += separator;
    }
    return TRUE;
}

BOOL JoinLines(const CStringList& list, std::string& out)
{
    return JoinStringListTerminated(list, out, "\r\n");
}

BOOL SplitAtFirstOf(const std::string& text, const std::string& characters, std::string& head,
                    std::string& delimiter, std::string& rest)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = SjisCharLen(text, i);
        // A trail byte can equal a searched character such as "\", so just one-byte characters are
        // tested.
        if (n == 1 && characters.find(text[i]) != std::string::npos)
            break;
        i += n;
    }
    head = text.substr(0, i);
    if (i < text.size()) {
        delimiter = text.substr(i, 1);
        rest = text.substr(i + 1);
    } else {
        delimiter.clear();
        rest.clear();
    }
    return TRUE;
}

std::string TrimScriptText(const std::string& text)
{
    constexpr const char* kWhite = " \t\r\n";
    const std::size_t b = text.find_first_not_of(kWhite);
    if (b == std::string::npos)
        return std::string();
    // A character outside the set exists here, so the backward search succeeds too: " ab " gives 2
    // - 1 + 1 = 2 characters.
    return text.substr(b, text.find_last_not_of(kWhite) - b + 1);
}

CStringList SplitTrimmedLines(const std::string& text)
{
    CStringList lines;
    SplitLines(text, lines);
    CStringList out;
    for (const std::string& line : lines) {
        std::string trimmed = TrimScriptText(line);
        if (!trimmed.empty())
            out.push_back(std::move(trimmed));
    }
    return out;
}

BOOL EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && SjisCompareNoCase(a, b) == 0 ? TRUE : FALSE;
}

CStringArray SplitCallbackWords(const CStringArray& words, std::size_t from)
{
    CStringArray out;
    for (std::size_t i = from; i < words.size(); ++i) {
        std::string w = words[i];
        if (w.size() >= 2 && w.front() == '"' && w.back() == '"')
            w = w.substr(1, w.size() - 2);
        std::size_t p = 0;
        while (p < w.size()) {
            // A blank found right at p means an empty word, which is dropped: a quoted "a  b" sets
            // p to 0, 2 and 3 and gives a and b.
            const std::size_t b = w.find(' ', p);
            if (b != p)
                out.push_back(w.substr(p, b == std::string::npos ? std::string::npos : b - p));
            if (b == std::string::npos)
                break;
            p = b + 1;
        }
    }
    return out;
}
