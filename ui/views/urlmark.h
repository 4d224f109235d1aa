// URLs in the text of the text windows: underlining them as a line is appended, and finding the
// one under a point of a shown paragraph.
#pragma once

#include <string>
#include <string_view>

class CIrcTextAttributes;
class CRichTextCore;

// The most of a paragraph that is searched for a URL.
inline constexpr int kMaxUrlParagraph = 1023;

// The earliest scheme at or after pos (at a character start), or npos; *pLen its length.
std::size_t FindUrlScheme(std::string_view text, std::size_t pos, std::size_t* pLen);
// Appends text with IRC codes turned into attributes and each URL underlined (a bare scheme is
// not); styles the codes left on are turned off at the end. bCutUnmatchedClose: ")" bytes that
// end a URL and close no "(" in it are left as text (a parting reason in parentheses).
void AppendUrlMarkedText(CRichTextCore& text, CIrcTextAttributes& attr, std::string_view body,
                         bool bCutUnmatchedClose = false);
// Every style that codes turned on (state 1) is turned off.
void TurnOffCodeStyles(CRichTextCore& text, CIrcTextAttributes& attr);
// The URL that holds the byte at nIndex of a paragraph, empty when none. bLastUnderlined: the
// paragraph's last byte is shown underlined (a ")" that is not belongs to the text around).
// *pEnd: the index just after the URL.
std::string FindUrlInText(std::string_view paragraph, int nIndex, bool bLastUnderlined, std::size_t* pEnd = nullptr);
