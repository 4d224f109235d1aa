/*
 * Finds URLs in a text by searching for known scheme prefixes, and splits a string at a separator.
 * ScriptUrl and ContainsUrl share one search, FindUrls, and differ in the callback: the first
 * collects each URL and goes on, the second stops at the first hit. The search cuts what it finds
 * out of its own copy, so the caller's text stays as it was.
 */
#include "script/install/scripturl.h"

#include <string_view>

#include "platform/sjis.h"
#include "settings/strutil.h"

namespace {

constexpr std::string_view kSchemes[] = {
    "http://", "https://", "ftp://",  "gopher://", "nntp://", "telnet://", "prospero://", "wais://", "file:/",
    "mailto:", "snews:",   "news:",   "rtsp://",   "rtspu://", "mms://",   "mmst://",     "mmsu://",
};

constexpr std::string_view kUrlCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$-_.+!*'(),%;/?:@&=#~";

// The passes; found gets each URL, and answers false to stop.
template <typename Found>
bool FindUrls(const std::string& text, Found found)
{
    std::string working = text;
    bool any = false;
    for (bool pass = true; pass;) {
        pass = false;
        for (const std::string_view scheme : kSchemes) {
            // Letter folding keeps the length, so positions in the copy are positions in the text.
            const std::size_t at = MbFind(SjisToLowerAscii(working), std::string(scheme));
            if (at == std::string::npos)
                continue;
            std::size_t end = at;
            // The characters of a scheme are URL characters too, so end passes at least the
            // scheme; a blank or the lead byte of a double-byte character stops the run.
            while (end < working.size() && kUrlCharacters.find(working[end]) != std::string_view::npos)
                ++end;
            std::string candidate = working.substr(at, end - at);
            // Each cut shortens the copy, which is why the passes come to an end.
            working.erase(at, end - at);
            if (candidate.size() <= scheme.size())
                continue;
            pass = any = true;
            if (!found(std::move(candidate)))
                return true;
        }
    }
    return any;
}

} // namespace

BOOL ScriptUrl(const std::string& text, CStringList& urls)
{
    urls.clear();
    return FindUrls(text, [&](std::string url) {
               urls.push_back(std::move(url));
               return true;
           })
               ? TRUE
               : FALSE;
}

BOOL ContainsUrl(const std::string& text)
{
    return FindUrls(text, [](std::string) { return false; }) ? TRUE : FALSE;
}

BOOL SplitStringKeepEmpty(const std::string& text, CStringList& list, const std::string& separator)
{
    if (text.empty())
        return FALSE;
    if (separator.empty()) {
        list.push_back(text);
        return TRUE;
    }
    std::size_t from = 0;
    // "a,,b," cut at "," gives "a", "" and "b"; from then equals the size, so no last piece
    // follows.
    for (std::size_t at; (at = MbFind(text, separator, from)) != std::string::npos; from = at + separator.size())
        list.push_back(text.substr(from, at - from));
    if (from < text.size())
        list.push_back(text.substr(from));
    return TRUE;
}
