// IRC control codes, colours, kind colours and the time stamp over the text control's core.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "settings/setting.h"
#include "tests/ui/text/fixedmeasurer.h"
#include "ui/text/ircattributes.h"

namespace {

// Sends text with IRC control codes through CIrcTextAttributes into a CGridText core and compares
// the runs stored there with an expected list. Pieces flattens the paragraphs into Piece values,
// so one comparison covers the text, colour and flags, and also where runs split or join. The
// current colour and flags live in the core and carry over between appends, so the table cases
// start with fresh cores. Kind colours are looked up from settings alone, and the time stamp is
// checked both as log text and as shown text.
struct Piece
{
    std::string text;
    COLORREF color;
    int flags;
    bool operator==(const Piece&) const = default;
};

// gtest uses this to print a mismatch. In hex a COLORREF reads blue, green, red: RGB(1, 2, 3)
// prints as 30201.
std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    return os << "{" << p.text << ", " << std::hex << p.color << ", " << p.flags << "}";
}

std::vector<Piece> Pieces(const CGridText& t)
{
    std::vector<Piece> out;
    // The default flag wins over crColor, whatever colour the run still carries. A core without
    // text must have no runs, since the cases that show nothing expect an empty list.
    for (const RichParagraph& para : t.GetParagraphs())
        for (const RichRun& run : para.runs)
            out.push_back({std::string(t.GetBytes(run.nOffset, run.nLength)), run.bDefaultColor ? COLOR_TEXT_DEFAULT : run.crColor,
                           run.nFlags});
    return out;
}

// The colour a line falls back to when a colour code names no colour or a reset code ends one.
constexpr COLORREF kKind = RGB(1, 2, 3);
const COLORREF kRed = kIrcColors[4];
const COLORREF kBlue = kIrcColors[12];
const COLORREF kWhite = kIrcColors[0];

TEST(IrcAttributes, ColourTable)
{
    EXPECT_EQ(kIrcColors[2], RGB(0, 0, 132));
    EXPECT_EQ(kIrcColors[7], RGB(132, 130, 0));
    EXPECT_EQ(kIrcColors[15], RGB(198, 195, 198));
}

TEST(IrcAttributes, ColourCodes)
{
    // The literals are split after \x03 because a hex escape swallows every hex digit that
    // follows: "\x034" would be a single escape.
    struct Case
    {
        std::string text;
        // Bytes taken, counting the code itself. "12,345" takes 1 + 2 + 1 + 2 = 6 and leaves the
        // 5: at most two digits for each number. A comma is taken only between a first number and
        // another digit, and 16 comes out as entry 0.
        int taken;
        std::vector<Piece> shown;
    } cases[] = {
        {"\x03" "4word", 2, {{"word", kRed, 0}}},
        {"\x03" "12,345", 6, {{"5", kBlue, 0}}},
        {"\x03" "16x", 3, {{"x", kWhite, 0}}},
        {"\x03" ",5", 1, {{",5", kKind, 0}}},
        {"\x03", 1, {}},
        {"\x03" "123", 3, {{"3", kBlue, 0}}},
        {"\x03" "4,x", 2, {{",x", kRed, 0}}},
        {"\x03" "04,12y", 6, {{"y", kRed, 0}}},
    };
    for (const Case& c : cases) {
        CGridText t;
        CIrcTextAttributes attr(t);
        attr.m_crKindColor = kKind;
        t.SetCurrentColor(RGB(9, 9, 9));
        EXPECT_EQ(attr.ParseColorCode(0, c.text, FALSE), c.taken) << c.text;
        // A second core, so that whatever the direct ParseColorCode call did to the first one's
        // current colour cannot reach the shown text.
        CGridText u;
        CIrcTextAttributes shown(u);
        shown.m_crKindColor = kKind;
        shown.AppendCodedText(c.text, FALSE);
        EXPECT_EQ(Pieces(u), c.shown) << c.text;
    }
    // Ignoring attributes takes the same bytes and changes nothing.
    CGridText t;
    CIrcTextAttributes attr(t);
    t.SetCurrentColor(RGB(9, 9, 9));
    EXPECT_EQ(attr.ParseColorCode(0, "\x03" "12,345", TRUE), 6);
    EXPECT_EQ(t.GetCurrentColor(), RGB(9, 9, 9));
    // A code at the very end brings back the kind colour.
    attr.m_crKindColor = kKind;
    attr.AppendCodedText("\x03" "4a\x03", FALSE);
    EXPECT_EQ(t.GetCurrentColor(), kKind);
    attr.m_crKindColor = COLOR_TEXT_DEFAULT;
    attr.AppendCodedText("\x03" "4a\x03", FALSE);
    // With the default as kind colour, the fallback has to bring back the core's default state,
    // not just some fixed colour.
    EXPECT_TRUE(t.IsCurrentDefaultColor());
}

TEST(IrcAttributes, StyleCodes)
{
    struct Case
    {
        const char* name;
        std::string text;
        // 2 lets the control codes toggle the style. 0 for italic, together with RUN_ITALIC in
        // startFlags, holds italic on, and then neither the reverse nor the plain code removes it.
        int bold, italic, underline;
        BOOL ignore;
        int startFlags;
        // The flags add up: 1 bold, 2 italic, 4 underline. Reverse is shown as italic, so "v"
        // after underline and reverse has 4 + 2 = 6. A dropped code must not split a run, hence
        // "bc" in one piece.
        std::vector<Piece> shown;
    } cases[] = {
        {"only codes", "\x02\x1F\x16\x0F\x03" "4\x02", 2, 2, 2, FALSE, 0, {}},
        {"bold", "a\x02" "b\x02" "c", 2, 2, 2, FALSE, 0, {{"a", kKind, 0}, {"b", kKind, 1}, {"c", kKind, 0}}},
        {"underline and reverse", "\x1F" "u\x16" "v", 2, 2, 2, FALSE, 0, {{"u", kKind, 4}, {"v", kKind, 6}}},
        // An action line forces italic: bold still toggles, reverse is dropped.
        {"action", "\x16" "a\x02" "b\x16" "c", 2, 0, 2, FALSE, RUN_ITALIC, {{"a", kKind, 2}, {"bc", kKind, 3}}},
        {"ignored", "x\x02" "word\x02" "y", 2, 2, 2, TRUE, 0, {{"xwordy", kKind, 0}}},
        {"plain", "\x02\x03" "4r\x0F" "p", 2, 2, 2, FALSE, 0, {{"r", kRed, 1}, {"p", kKind, 0}}},
        {"plain keeps forced", "\x02" "b\x0F" "p", 2, 0, 2, FALSE, RUN_ITALIC, {{"b", kKind, 3}, {"p", kKind, 2}}},
    };
    for (const Case& c : cases) {
        CGridText t;
        CIrcTextAttributes attr(t);
        attr.m_crKindColor = kKind;
        // m_crKindColor is only the fallback for codes; text before the first code takes the
        // core's current colour, so that is set too.
        attr.SetTextColor(kKind);
        attr.m_nBoldState = c.bold;
        attr.m_nItalicState = c.italic;
        attr.m_nUnderlineState = c.underline;
        t.SetCurrentFlags(c.startFlags);
        attr.AppendCodedText(c.text, c.ignore);
        EXPECT_EQ(Pieces(t), c.shown) << c.name;
        // Codes must leave no bytes in the store either, not merely produce no runs.
        EXPECT_EQ(t.OnGetTextLength() == 0, c.shown.empty()) << c.name;
    }
}

TEST(IrcAttributes, KindColours)
{
    // Three different values, so a result tells which setting it came from.
    const COLORREF text = RGB(10, 10, 10), def = RGB(20, 20, 20), pair = RGB(30, 30, 30);
    auto make = [&](CSetting& s, bool usePair, bool useDefault, bool windows) {
        s.TextColor = text;
        s.crDefault = def;
        s.UseDefaultColor = useDefault;
        s.UseWindowsColor = windows;
        for (auto [use, cr] : {std::pair{&s.bUsePRIVMSGColor, &s.crPRIVMSGColor}, {&s.bUseJOINColor, &s.crJOINColor},
                               {&s.bUsePARTColor, &s.crPARTColor}, {&s.bUseNICKColor, &s.crNICKColor},
                               {&s.bUseQUITColor, &s.crQUITColor}, {&s.bUseTOPICColor, &s.crTOPICColor},
                               {&s.bUseNAMESColor, &s.crNAMESColor}, {&s.bUseMODEColor, &s.crMODEColor},
                               {&s.bUseKICKColor, &s.crKICKColor}, {&s.bUseINVITEColor, &s.crINVITEColor},
                               {&s.bUseNOTIFYColor, &s.crNOTIFYColor}, {&s.bUseNOTICEColor, &s.crNOTICEColor}}) {
            *use = usePair;
            *cr = pair;
        }
    };
    CSetting pairs, defaults, plain, system;
    make(pairs, true, true, false);
    make(defaults, false, true, false);
    make(plain, false, false, false);
    make(system, false, true, true);
    // kind: with its pair on, pair off and crDefault on, neither, and the system colour.
    const COLORREF P = pair, D = def, T = text, W = COLOR_TEXT_DEFAULT;
    // In the last column crDefault is on together with the system colour: kinds that take
    // crDefault still give D, and the others give W in place of TextColor.
    const COLORREF expected[17][4] = {
        {P, T, T, W}, // 0 PRIVMSG: a message never takes crDefault
        {T, T, T, W}, // 1 action
        {D, D, T, D}, // 2 plain line
        {P, D, T, D}, {P, D, T, D}, {P, D, T, D}, {P, D, T, D}, {P, D, T, D},
        {P, D, T, D}, {P, D, T, D}, {P, D, T, D}, {P, D, T, D}, // 3..11
        {T, T, T, W}, // 12 ISON
        {P, D, T, D}, // 13 notify
        {T, T, T, W}, {T, T, T, W}, // 14, 15
        {P, T, T, W}, // 16 NOTICE
    };
    for (int kind = 0; kind <= 16; ++kind) {
        EXPECT_EQ(KindColorOf(kind, &pairs), expected[kind][0]) << kind;
        EXPECT_EQ(KindColorOf(kind, &defaults), expected[kind][1]) << kind;
        EXPECT_EQ(KindColorOf(kind, &plain), expected[kind][2]) << kind;
        EXPECT_EQ(KindColorOf(kind, &system), expected[kind][3]) << kind;
    }
    EXPECT_EQ(KindColorOf(40, &defaults), text);
    // nullptr gives the template nothing to deduce from, so the settings type is named.
    EXPECT_EQ(KindColorOf<CSetting>(3, nullptr), COLOR_TEXT_DEFAULT);
    CGridText t;
    CIrcTextAttributes attr(t);
    attr.SetColorForKind(3, &defaults);
    EXPECT_EQ(attr.m_crKindColor, def);
}

TEST(IrcAttributes, TimeStamp)
{
    std::tm morning{};
    morning.tm_year = 2024 - 1900;
    morning.tm_mon = 4;
    morning.tm_mday = 6;
    morning.tm_hour = 9;
    morning.tm_min = 5;
    // -1 lets mktime work out daylight saving itself, so the local time stays 09:05 whatever the
    // machine's time zone.
    morning.tm_isdst = -1;
    const std::time_t at = std::mktime(&morning);
    EXPECT_EQ(FormatTimeStamp(at), "09:05 ");

    CSetting s;
    s.UseTimestamp = 1;
    s.crTime = RGB(0, 0, 255);
    CGridText t;
    CIrcTextAttributes attr(t);
    std::string out;
    attr.AppendTimeStamp(&out, TRUE, &s, at);
    EXPECT_EQ(out, "09:05 ");
    EXPECT_EQ(Pieces(t), (std::vector<Piece>{{"09:05 ", RGB(0, 0, 255), 0}}));
    // Not shown, the log line still gets its stamp.
    out.clear();
    attr.AppendTimeStamp(&out, FALSE, &s, at);
    s.UseTimestamp = 0;
    attr.AppendTimeStamp(nullptr, TRUE, &s, at);
    EXPECT_EQ(out, "09:05 ");
    // Six bytes is the first stamp alone. The second call was told not to show and the third had
    // stamps switched off; either one showing would make it 12.
    EXPECT_EQ(t.OnGetTextLength(), 6);
}

} // namespace
