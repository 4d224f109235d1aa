/*
 * Appends display lines in a short, time-stamped form and, on a double click, finds the window a
 * line speaks of and goes there or joins it. AppendLine sets up the attributes and hands the line
 * to the message or the event formatter; both compare with m_strLastLine, so a line repeated
 * directly is written once. m_bFrozen decides whether the pane follows new text, and is worked out
 * again after scrolling, keys and the wheel.
 */
#include "ui/views/othertext.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "document/channel.h"
#include "document/displayline.h"
#include "document/veloradoc.h"
#include "settings/setting.h"
#include "ui/views/urlmark.h"

namespace {

std::string_view WithoutLineBreak(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The name from the word after the stamp: "(#a:nick)", "<#a:nick>", ">nick<", "=nick=".
std::string NameFromWord(std::string_view word)
{
    if (word.empty())
        return {};
    const char first = word[0];
    if (first == '(' || first == '<' || first == '>') {
        // The last colon splits, so a name that holds one stays whole: "(#a:b:nick)" gives "#a:b".
        const std::size_t colon = word.rfind(':');
        if (colon != std::string_view::npos && colon > 0)
            return std::string(word.substr(1, colon - 1));
        if (first == '>' && word.size() > 2)
            return std::string(word.substr(1, word.size() - 2));
        return {};
    }
    if (first == '=' && word.size() > 2)
        return std::string(word.substr(1, word.size() - 2));
    return {};
}

// The last of "#", "&", "%", "+", "!" (tried in that order) that starts a word of the text.
std::string NameInText(std::string_view line, std::size_t searchEnd)
{
    // The kind of mark outranks nearness: a "#" word anywhere before searchEnd beats a closer "&"
    // word. In "see #a and #b now" a searchEnd of 8 gives "#a", and the full length gives "#b".
    for (const char mark : {'#', '&', '%', '+', '!'}) {
        for (std::size_t p = std::min(searchEnd, line.size()); p-- > 0;) {
            if (line[p] != mark || (p > 0 && line[p - 1] != ' '))
                continue;
            const std::size_t end = line.find(' ', p);
            return std::string(line.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
        }
    }
    return {};
}

} // namespace

COtherText::COtherText(QWidget* parent) : CChatTextPane(parent)
{
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) { UpdateFreeze(); });
}

COtherText::~COtherText() = default;

void COtherText::AppendLine(const CDisplayLine& line)
{
    const CSetting* s = GetSetting();
    // Appending moves the selection, so it is saved here and hidden meanwhile; a return from this
    // method has to show it again.
    const CHARRANGE sel = GetSelRange();
    HideSelection(TRUE, TRUE);
    if (line.GetEmphasis() == DL_HIDEABLE && s && s->IsDisplayJoin) {
        HideSelection(FALSE, TRUE);
        return;
    }
    SetCurrentFlags(0);
    m_attr.m_nBoldState = m_attr.m_nItalicState = m_attr.m_nUnderlineState = ATTR_OFF;
    SetColorForKind(line.GetKind());
    if (IsMessageKind(line.GetKind()))
        FormatShortMessage(line);
    else
        FormatShortEvent(line);
    // Frozen, the reader's selection comes back and the pane does not scroll; otherwise the caret
    // goes to the end and the view follows it.
    if (m_bFrozen) {
        SetSelRange(sel);
        HideSelection(FALSE, TRUE);
    } else {
        HideSelection(FALSE, TRUE);
        const int end = OnGetTextLength();
        SetSel(end, end);
        OnScrollCaret();
        UpdateFreeze();
    }
}

void COtherText::FormatShortMessage(const CDisplayLine& line)
{
    const CSetting* s = GetSetting();
    std::string shown = line.m_strHeader + line.GetText();
    // The time stamp is not part of the comparison, or a repeat would pass as new whenever the
    // clock had moved on.
    if (shown == m_strLastLine)
        return;
    m_strLastLine = std::move(shown);
    m_attr.AppendTimeStamp(nullptr, TRUE, s, std::time(nullptr));
    StartHeader(line, s);
    AppendTextLength(line.m_strHeader.data(), static_cast<int>(line.m_strHeader.size()));
    m_attr.SetTextColor(m_attr.m_crKindColor);
    if (line.GetKind() == DL_ACTION) {
        m_attr.m_nItalicState = ATTR_FORCED;
        SetCurrentFlags(GetCurrentFlags() | RUN_ITALIC);
    }
    m_attr.AppendCodedText(line.GetText(), FALSE);
    // Styles set by codes in the text end before the line break, so the next line does not take
    // them over.
    TurnOffCodeStyles(*this, m_attr);
    AppendText("\r\n");
    SetCurrentFlags(GetCurrentFlags() & ~(RUN_BOLD | RUN_ITALIC));
}

void COtherText::FormatShortEvent(const CDisplayLine& line)
{
    const CSetting* s = GetSetting();
    const int kind = line.GetKind();
    // The range test relies on the order of the kinds: one placed between DL_JOIN and DL_QUIT is
    // dropped too. Leaving before m_strLastLine is set means a dropped event does not separate two
    // equal lines, and the second is still skipped.
    if (s && s->IsDisplayJoin && ((kind >= DL_JOIN && kind <= DL_QUIT) || line.GetEmphasis() == DL_HIDEABLE))
        return;
    if (line.GetText() == m_strLastLine)
        return;
    m_strLastLine = line.GetText();
    m_attr.AppendTimeStamp(nullptr, TRUE, s, std::time(nullptr));
    m_attr.SetTextColor(m_attr.m_crKindColor);
    if (line.GetEmphasis() == DL_BOLD) {
        m_attr.m_nBoldState = ATTR_FORCED;
        SetCurrentFlags(GetCurrentFlags() | RUN_BOLD);
    }
    m_attr.AppendCodedText(line.GetText(), FALSE);
    SetCurrentDefaultColor();
    SetCurrentFlags(GetCurrentFlags() & ~RUN_BOLD);
}

void COtherText::UpdateFreeze()
{
    const CSetting* s = GetSetting();
    // With 100 rows, a last visible row of 97 freezes the pane and 98 does not. Without the
    // automatic mode m_bFrozen is left as it was.
    if (s && s->AutoFreezeMode)
        m_bFrozen = GetLastVisibleRow() < GetRowCount() - 2 ? 1 : 0;
}

std::string COtherText::FindWindowNameAt(int nOffset) const
{
    const int para = ParagraphFromOffset(nOffset);
    if (para < 0)
        return {};
    const int start = GetParagraphStart(para);
    const std::string_view line = WithoutLineBreak(GetBytes(start, GetParagraphLength(para)));
    std::size_t p = 0;
    // A leading digit is taken for the time stamp, and the text up to the first space is passed
    // over: in "12:34 (#a:bob) hi" the word starts at 6 and gives "#a".
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
        p = line.find(' ');
        p = p == std::string_view::npos ? line.size() : p + 1;
    }
    while (p < line.size() && line[p] == ' ')
        ++p;
    std::size_t wordEnd = line.find(' ', p);
    if (wordEnd == std::string_view::npos)
        wordEnd = line.size();
    const std::string_view word = line.substr(p, wordEnd - p);
    // A marked word settles the answer even when no name comes out of it; the rest of the line is
    // then not searched.
    if (!word.empty() && (word[0] == '(' || word[0] == '<' || word[0] == '>' || word[0] == '='))
        return NameFromWord(word);
    const std::size_t click = static_cast<std::size_t>(std::max(0, nOffset - start));
    std::string name = NameInText(line, click);
    if (name.empty())
        name = NameInText(line, line.size());
    return name;
}

void COtherText::keyPressEvent(QKeyEvent* e)
{
    if (HandleWindowKey(e, true))
        return;
    // The base handler may end in this pane's destruction, so the freeze state is only touched if
    // it still exists.
    const QPointer<COtherText> self(this);
    CRichVelora::keyPressEvent(e);
    if (self)
        UpdateFreeze();
}

void COtherText::wheelEvent(QWheelEvent* e)
{
    CRichVelora::wheelEvent(e);
    UpdateFreeze();
}

void COtherText::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_pDoc) {
        const QPoint hit = HitTest(e->position().toPoint());
        // HitTest gives the row in x and the column in y; with a negative row the start of the
        // selection is used.
        const int offset = hit.x() >= 0 ? RowColToOffset(hit.x(), hit.y()) : GetSelRange().cpMin;
        const std::string name = FindWindowNameAt(offset);
        if (!name.empty()) {
            CVeloraDoc* pDoc = m_pDoc;
            e->accept();
            CChannel* pChannel = pDoc->GetChannels().Find(name);
            if (pChannel && pChannel->IsActive())
                pDoc->SetCurrentChannel(pChannel);
            else
                pDoc->JoinChannels(name, std::string());
            pDoc->RefreshAllViews();
            return;
        }
    }
    CRichVelora::mouseDoubleClickEvent(e);
}
