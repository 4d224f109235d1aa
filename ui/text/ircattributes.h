// The IRC side of the text windows' attributes: the sixteen IRC colours, the colour of each
// kind of display line, the control codes inside a text (0x02 bold, 0x1F underline, 0x16
// reverse shown as italic, 0x0F plain, 0x03 colour) and the time stamp. The text windows hold
// one CIrcTextAttributes over their control and call these operations.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/wintypes.h"
#include "ui/text/richtextcore.h"

// A kind colour that stands for the control's default text colour.
inline constexpr COLORREF COLOR_TEXT_DEFAULT = 0xFFFFFFFF;

inline constexpr std::array<COLORREF, 16> kIrcColors = {
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 132),     RGB(0, 130, 0),   RGB(255, 0, 0),   RGB(132, 0, 0),
    RGB(132, 0, 132),   RGB(132, 130, 0), RGB(255, 255, 0),   RGB(0, 255, 0),   RGB(0, 130, 132), RGB(0, 255, 255),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(132, 130, 132), RGB(198, 195, 198),
};

// Attribute states of a line: 0 forced by the line (codes for it are dropped), 1 on, 2 off.
inline constexpr int ATTR_FORCED = 0;
inline constexpr int ATTR_ON = 1;
inline constexpr int ATTR_OFF = 2;

// The colour of a line of the kind from a setting's colour fields (those of CSetting); null
// setting: the default text colour.
template <class TSetting>
COLORREF KindColorOf(int nKind, const TSetting* s)
{
    if (!s)
        return COLOR_TEXT_DEFAULT;
    auto pair = [](int bUse, COLORREF cr, COLORREF& out) {
        if (bUse)
            out = cr;
        return bUse != 0;
    };
    COLORREF cr = 0;
    bool own = false;
    switch (nKind) {
    case 0: own = pair(s->bUsePRIVMSGColor, s->crPRIVMSGColor, cr); break;
    case 3: own = pair(s->bUseJOINColor, s->crJOINColor, cr); break;
    case 4: own = pair(s->bUsePARTColor, s->crPARTColor, cr); break;
    case 5: own = pair(s->bUseNICKColor, s->crNICKColor, cr); break;
    case 6: own = pair(s->bUseQUITColor, s->crQUITColor, cr); break;
    case 7: own = pair(s->bUseTOPICColor, s->crTOPICColor, cr); break;
    case 8: own = pair(s->bUseNAMESColor, s->crNAMESColor, cr); break;
    case 9: own = pair(s->bUseMODEColor, s->crMODEColor, cr); break;
    case 10: own = pair(s->bUseKICKColor, s->crKICKColor, cr); break;
    case 11: own = pair(s->bUseINVITEColor, s->crINVITEColor, cr); break;
    case 13: own = pair(s->bUseNOTIFYColor, s->crNOTIFYColor, cr); break;
    case 16: own = pair(s->bUseNOTICEColor, s->crNOTICEColor, cr); break;
    default: break;
    }
    if (own)
        return cr;
    if (((nKind >= 2 && nKind <= 11) || nKind == 13) && s->UseDefaultColor)
        return s->crDefault;
    return s->UseWindowsColor ? COLOR_TEXT_DEFAULT : s->TextColor;
}

// "%H:%M " of the local time t.
std::string FormatTimeStamp(std::time_t t);

class CIrcTextAttributes
{
public:
    explicit CIrcTextAttributes(CRichTextCore& text) : m_text(text) {}

    // -1 (COLOR_TEXT_DEFAULT) is the control's default text colour.
    void SetTextColor(COLORREF cr);
    template <class TSetting>
    void SetColorForKind(int nKind, const TSetting* pSetting)
    {
        m_crKindColor = KindColorOf(nKind, pSetting);
    }
    // Appends text with its control codes turned into attributes; bIgnore keeps the codes
    // from changing anything (they are removed all the same).
    void AppendCodedText(std::string_view text, BOOL bIgnore);
    // Bytes the colour code at pos (its 0x03) takes.
    int ParseColorCode(std::size_t pos, std::string_view text, BOOL bIgnore);
    void FlushText(std::string& pending);
    // The stamp of t: into pOut when given, and to the control in crTime when the setting asks
    // for stamps and bShow is set.
    template <class TSetting>
    void AppendTimeStamp(std::string* pOut, BOOL bShow, const TSetting* pSetting, std::time_t t)
    {
        const std::string stamp = FormatTimeStamp(t);
        if (pSetting && pSetting->UseTimestamp && bShow) {
            SetTextColor(pSetting->crTime);
            m_text.AppendText(stamp.c_str());
        }
        if (pOut)
            *pOut = stamp;
    }
    COLORREF m_crKindColor = COLOR_TEXT_DEFAULT;
    int m_nBoldState = ATTR_OFF;
    int m_nItalicState = ATTR_OFF;
    int m_nUnderlineState = ATTR_OFF;

private:
    void Toggle(int& state, int flag, BOOL bIgnore, std::string& pending);

    CRichTextCore& m_text;
};
