/*
 * Shows one channel's lines as styled text, logs them, and lets the user search them and open
 * links. AppendLine is the centre: it formats a line through FormatMessage or FormatEvent, which
 * also build the plain log string, then settles selection and scrolling, feeds the waiting hit
 * records and passes the string to WriteLog. m_bFrozen decides whether new text pulls the view to
 * the end, and UpdateScrollState refreshes it after scrolling, keys, the wheel and resizing. The
 * mouse handlers keep m_bLink and the last pointer position, on which the cursor shape and the
 * click on a link depend.
 */
#include "ui/views/channeltext.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstring>

#include "document/channel.h"
#include "document/displayline.h"
#include "document/hitlist.h"
#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/views/urlmark.h"

namespace {

constexpr int kCaptureLines = 10;
constexpr int kWheelNotch = 120;

std::string StripLineBreak(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

CChannelText::CChannelText(CChannel* pChannel, QWidget* parent) : CChatTextPane(parent), m_pChannel(pChannel)
{
    // After the control's own handling of the bar, which was connected first.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) { UpdateScrollState(); });
    // Without tracking, moves arrive only while a button is held, and the link cursor could not
    // follow the pointer.
    viewport()->setMouseTracking(true);
}

CChannelText::~CChannelText() = default;

// Null leaves the control as it was. The channel log switch is copied here, so a change to it
// reaches WriteLog through this call, while the console's switch is read from the setting for each
// line. Clearing m_bFrozen makes the view follow new lines again.
void CChannelText::ApplySettings(CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bFrozen = 0;
    m_bLogSave = pSetting->AutoChannelLogSave;
    SetLimits(pSetting->MaxBufferSize, pSetting->ThresholdBufferSize, 4096);
    SetBackgroundColor(pSetting->UseWindowsColor, pSetting->BackgroundColor);
    viewport()->update();
}

void CChannelText::AppendMarked(std::string_view text)
{
    AppendUrlMarkedText(*this, m_attr, text);
}

void CChannelText::FormatMessage(const CDisplayLine& line, std::string& log)
{
    const CSetting* s = GetSetting();
    m_attr.AppendTimeStamp(&log, TRUE, s, m_log.GetClock().Now());
    m_attr.m_nBoldState = m_attr.m_nItalicState = m_attr.m_nUnderlineState = ATTR_OFF;
    StartHeader(line, s);
    // The console, and a view without a document, channel or setting, gets the full header
    // whatever HideChannelName says.
    const bool shortHeader = m_pDoc && m_pChannel && !m_pChannel->IsConsole() && s && s->HideChannelName;
    const std::string& header = shortHeader ? line.m_strShortHeader : line.m_strHeader;
    AppendTextLength(header.data(), static_cast<int>(header.size()));
    log += header;
    m_attr.SetTextColor(m_attr.m_crKindColor);
    if (line.GetKind() == DL_ACTION) {
        m_attr.m_nItalicState = ATTR_FORCED;
        SetCurrentFlags(GetCurrentFlags() | RUN_ITALIC);
    }
    AppendMarked(line.GetText());
    log += line.GetText();
    AppendText("\r\n");
    log += "\r\n";
    SetCurrentFlags(GetCurrentFlags() & ~(RUN_BOLD | RUN_ITALIC));
}

// Returns false when the line is kept out of the window. The log string is filled even then, so
// AppendLine still writes it to the file but gives it to no hit record. Unlike FormatMessage this
// adds no line break, so the text has to bring its own.
bool CChannelText::FormatEvent(const CDisplayLine& line, std::string& log)
{
    const CSetting* s = GetSetting();
    const int kind = line.GetKind();
    const std::string& text = line.GetText();
    const std::time_t now = m_log.GetClock().Now();
    // The range test relies on the kinds from DL_JOIN to DL_QUIT having consecutive values;
    // DL_HIDEABLE extends the hiding to lines of other kinds.
    if (s && s->IsDisplayJoin && ((kind >= DL_JOIN && kind <= DL_QUIT) || line.GetEmphasis() == DL_HIDEABLE)) {
        log = FormatTimeStamp(now) + text;
        return false;
    }
    m_attr.AppendTimeStamp(&log, TRUE, s, now);
    m_attr.SetTextColor(m_attr.m_crKindColor);
    m_attr.m_nBoldState = m_attr.m_nItalicState = m_attr.m_nUnderlineState = ATTR_OFF;
    int flags = 0;
    if (line.GetEmphasis() == DL_BOLD) {
        m_attr.m_nBoldState = ATTR_FORCED;
        flags |= RUN_BOLD;
    }
    SetCurrentFlags(flags);
    // A URL at the end of a parting message must not take the closing parenthesis, nor the one
    // of the reason's own parentheses (which the server may have quoted).
    constexpr std::string_view kClose = ")\r\n";
    // A 20-byte text with this ending is appended as 17 bytes and then 3. The size test comes
    // first because the subtraction would wrap around on a shorter text.
    if ((kind == DL_PART || kind == DL_QUIT) && text.size() >= kClose.size() &&
        text.compare(text.size() - kClose.size(), kClose.size(), kClose) == 0) {
        AppendUrlMarkedText(*this, m_attr, std::string_view(text).substr(0, text.size() - kClose.size()), true);
        AppendMarked(kClose);
    } else {
        AppendMarked(text);
    }
    log += text;
    SetCurrentDefaultColor();
    SetCurrentFlags(GetCurrentFlags() & ~RUN_BOLD);
    return true;
}

void CChannelText::AppendLine(const CDisplayLine& line)
{
    const QPointer<CChannelText> self(this);
    const CHARRANGE sel = GetSelRange();
    const bool hadSelection = sel.cpMin != sel.cpMax;
    HideSelection(TRUE, TRUE);
    SetCurrentFlags(0);
    m_attr.m_nBoldState = m_attr.m_nItalicState = m_attr.m_nUnderlineState = ATTR_OFF;
    std::string log;
    SetColorForKind(line.GetKind());
    bool shown = true;
    if (IsMessageKind(line.GetKind()))
        FormatMessage(line, log);
    else
        shown = FormatEvent(line, log);
    // A frozen view gets its selection back and is not sent to the end, so the reader keeps their
    // place. Otherwise the caret moves to the end and the view follows it.
    if (m_bFrozen) {
        SetSelRange(sel);
        HideSelection(FALSE, TRUE);
    } else {
        HideSelection(FALSE, TRUE);
        const int end = OnGetTextLength();
        SetSel(end, end);
        OnScrollCaret();
    }
    // In a following view the caret has just replaced the selection, so what the user had marked
    // is put back after the scroll.
    if (hadSelection && hasFocus())
        SetSelRange(sel);
    if (!m_bFrozen)
        UpdateScrollState();
    if (shown) {
        // The first shown line after CaptureContext becomes the hit line and is not counted. The
        // next ten go to m_strAfter; the tenth brings the count from 1 to 0 and takes the record
        // off the list.
        for (auto it = m_captures.begin(); it != m_captures.end();) {
            CHitRecord* pRecord = *it;
            if (pRecord->m_strHitLine.empty()) {
                pRecord->m_strHitLine = log;
                ++it;
                continue;
            }
            pRecord->m_strAfter += log;
            if (--pRecord->m_nCaptureLines <= 0)
                it = m_captures.erase(it);
            else
                ++it;
        }
    }
    // A log message can go back into the document as a console line, so the control is not touched
    // after this without asking self.
    WriteLog(log);
    // The text may have moved under a still pointer. Its position is the last one the viewport
    // saw: asking the display server for it each line would stall a burst on the round trips.
    if (self && m_bPointerIn)
        UpdateLinkCursor(m_ptPointer);
}

// Has to run before the hit line is appended, because AppendLine takes the next shown line as the
// hit while m_strHitLine is empty. The list holds plain pointers, so a record that dies early must
// first be taken off with RemoveCapture.
void CChannelText::CaptureContext(CHitRecord* pRecord)
{
    if (!pRecord)
        return;
    pRecord->m_strBefore.clear();
    int counted = 0;
    for (int p = GetParagraphCount() - 1; p >= 0 && counted < kCaptureLines; --p) {
        const std::string text = StripLineBreak(GetBytes(GetParagraphStart(p), GetParagraphLength(p)));
        if (text.empty())
            continue;
        // The walk goes from the newest paragraph backwards, so inserting at the front leaves the
        // text oldest first. Blank paragraphs use up none of the ten.
        pRecord->m_strBefore.insert(0, text + "\r\n");
        ++counted;
    }
    pRecord->m_nCaptureLines = kCaptureLines;
    // A record listed twice would receive each later line twice and run out after half as many.
    m_captures.remove(pRecord);
    m_captures.push_front(pRecord);
}

void CChannelText::RemoveCapture(CHitRecord* pRecord)
{
    m_captures.remove(pRecord);
}

void CChannelText::GetLogFileName(std::string& path)
{
    const std::string name = m_pChannel ? m_pChannel->GetStoredDisplayName() : std::string();
    path = CChannelLog::MakeLogFileName(GetSetting(), name, m_log.GetClock().Now());
}

void CChannelText::WriteLog(const std::string& line)
{
    const CSetting* s = GetSetting();
    const bool on = m_pChannel && m_pChannel->IsConsole() ? (s && s->AutoConsoleLogSave)
                                                          : (m_bLogSave && m_pDoc && m_pChannel);
    if (!on)
        return;
    // The name is made anew for each line, so the first line after midnight goes to the new day's
    // file.
    std::string path;
    GetLogFileName(path);
    std::string console;
    m_log.Write(path, line, &console);
    // The console's own log failing reaches this window again; the log is already failing
    // then and keeps the line without a second message.
    if (!console.empty() && m_pDoc)
        m_pDoc->AddConsoleLine(console);
}

void CChannelText::FindText(const std::string& pattern, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord)
{
    const int flags = (bDown ? FR_DOWN : 0) | (bMatchCase ? FR_MATCHCASE : 0) | (bWholeWord ? FR_WHOLEWORD : 0);
    const CHARRANGE sel = GetSelRange();
    FINDTEXTEX ft;
    ft.text = pattern;
    // Starting one position off the selection keeps a repeated search from finding the same hit:
    // from a hit at 40 it resumes at 41 downwards or 39 upwards. Upwards from 0 this gives -1,
    // which beeps without searching.
    if (sel.cpMin != sel.cpMax)
        ft.chrg.cpMin = bDown ? sel.cpMin + 1 : sel.cpMin - 1;
    else
        ft.chrg.cpMin = GetCaretOffset();
    ft.chrg.cpMax = -1;
    if (ft.chrg.cpMin < 0 || CRichVelora::FindText(flags, ft) < 0) {
        QApplication::beep();
        return;
    }
    HideSelection(FALSE, TRUE);
    SetSelRange(ft.chrgText);
    OnScrollCaret();
    UpdateScrollState();
}

void CChannelText::ScrollRows(int n)
{
    CRichVelora::ScrollRows(n);
    UpdateScrollState();
}

void CChannelText::UpdateScrollState()
{
    const CSetting* s = GetSetting();
    if (!s || !s->AutoFreezeMode || !m_bShown || !m_pChannel || !m_pDoc)
        return;
    // With 100 rows the view is frozen when the last visible row is 97 and follows when it is 98,
    // so one row may be out of sight at the end. While the control is hidden or AutoFreezeMode is
    // off, the early return leaves the flag alone.
    m_bFrozen = GetLastVisibleRow() < GetRowCount() - 2 ? 1 : 0;
    m_pDoc->NotifyTextPositionChanged(m_pChannel);
}

void CChannelText::ScrollToEnd()
{
    const int end = OnGetTextLength();
    SetSel(end, end);
    OnScrollCaret();
}

std::string CChannelText::FindUrlAt(int nOffset) const
{
    const int para = ParagraphFromOffset(nOffset);
    if (para < 0)
        return {};
    const int start = GetParagraphStart(para);
    const int length = std::min(GetParagraphLength(para), kMaxUrlParagraph);
    const std::string_view text = GetBytes(start, length);
    // Takes offsets into the whole text, while FindUrlInText counts from the paragraph's start.
    // With start 100 and end 20, the URL's last byte is at 119; if that is a ")" without underline
    // it is dropped, and 118 is looked at next.
    const auto underlined = [&](int offset) {
        for (const RichRun& run : GetParagraphs()[para].runs)
            if (offset >= run.nOffset && offset < run.nOffset + run.nLength)
                return (run.nFlags & RUN_UNDERLINE) != 0;
        return false;
    };
    std::size_t end = 0;
    std::string url = FindUrlInText(text, nOffset - start, length > 0 && underlined(start + length - 1), &end);
    // A ")" the marking left out of the link (a parting reason's) is not opened either.
    while (!url.empty() && url.back() == ')' && !underlined(start + static_cast<int>(end) - 1)) {
        url.pop_back();
        --end;
    }
    return url;
}

void CChannelText::UpdateLinkCursor(QPoint ptClient)
{
    // While the left button is down the link state stays as it was, so mouseReleaseEvent still
    // finds the m_bLink of the press.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        return;
    BOOL link = FALSE;
    const QPoint hit = HitTest(ptClient);
    if (hit.x() >= 0) {
        // The underline is a quick first test that spares most positions the text scan. It does
        // not prove a link, so FindUrlAt decides.
        const int flags = GetRunAt(hit.x(), hit.y());
        if (flags >= 0 && (flags & RUN_UNDERLINE) && !(flags & RUN_TAB))
            link = !FindUrlAt(RowColToOffset(hit.x(), hit.y())).empty();
    }
    if (link != m_bLink) {
        m_bLink = link;
        viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

void CChannelText::OpenLink(const std::string& url)
{
    // A file link comes from what others wrote: it opens only when the user agrees.
    if (url.compare(0, 5, "file:") == 0) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Velora"),
                        SjisToQString(FormatString(IDS_OPEN_FILE_LINK, {url})), QMessageBox::Yes | QMessageBox::No,
                        this);
        // The dialog runs its own event loop, in which this control or the document may be
        // destroyed. The scope notices either, and the return then comes before m_pDoc is used.
        CLoopScope scope;
        scope.Watch(kLoopOwner, this).Watch(kLoopDocument, m_pDoc);
        if (NestedLoop::ExecDialog(box).code != QMessageBox::Yes || scope.IsGone())
            return;
    }
    if (m_pDoc)
        m_pDoc->OpenUrlInBrowser(url);
}

UINT CChannelText::OnGetDlgCode()
{
    // Tab is not claimed by the control, while ordinary characters still are.
    return (CRichVelora::OnGetDlgCode() & ~DLGC_WANTTAB) | DLGC_WANTCHARS;
}

void CChannelText::keyPressEvent(QKeyEvent* e)
{
    if (HandleWindowKey(e, false))
        return;
    // The base handling may end with this control gone, so the scroll state is refreshed only if
    // it still exists.
    const QPointer<CChannelText> self(this);
    CRichVelora::keyPressEvent(e);
    if (self)
        UpdateScrollState();
}

void CChannelText::wheelEvent(QWheelEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // Some platforms turn a wheel with Shift into a horizontal one.
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        // One step per full notch, with the sign as direction: a delta of 240 gives 2 and -120
        // gives -1.
        const int steps = delta / kWheelNotch;
        if (steps != 0) {
            if (mods & Qt::ShiftModifier) {
                if (m_pDoc)
                    m_pDoc->StepChannels(steps);
            } else if (m_pHost) {
                m_pHost->ActivateFrameByOffset(steps);
            }
        }
        // Accepted even when no step was made, so a wheel turn with Shift or Ctrl does not scroll
        // the text as well.
        e->accept();
        return;
    }
    CRichVelora::wheelEvent(e);
    UpdateScrollState();
}

bool CChannelText::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Enter) {
        m_bPointerIn = 1;
        // Remembered for AppendLine, which checks the link under a resting pointer again when text
        // moves.
        m_ptPointer = static_cast<QEnterEvent*>(e)->position().toPoint();
        UpdateLinkCursor(m_ptPointer);
    } else if (e->type() == QEvent::Leave) {
        m_bPointerIn = 0;
    }
    return CChatTextPane::viewportEvent(e);
}

void CChannelText::mouseMoveEvent(QMouseEvent* e)
{
    m_bPointerIn = 1;
    m_ptPointer = e->position().toPoint();
    if (!(e->buttons() & Qt::LeftButton))
        UpdateLinkCursor(e->position().toPoint());
    CRichVelora::mouseMoveEvent(e);
}

void CChannelText::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointer<CChannelText> self(this);
    if (e->button() == Qt::LeftButton && m_bLink) {
        // The URL is looked up at the point of release, since lines may have arrived after the
        // last move. OpenLink can show a dialog, hence the check of self before the base class
        // gets the event.
        const QPoint hit = HitTest(e->position().toPoint());
        const std::string url = hit.x() >= 0 ? FindUrlAt(RowColToOffset(hit.x(), hit.y())) : std::string();
        if (!url.empty())
            OpenLink(url);
        if (!self)
            return;
    }
    CRichVelora::mouseReleaseEvent(e);
}

void CChannelText::resizeEvent(QResizeEvent* e)
{
    CRichVelora::resizeEvent(e);
    // A new width can change the wrapping and so the row count. The view goes to the end before
    // UpdateScrollState judges it; the other way round, a following view could be taken for one
    // scrolled back.
    if (viewport()->width() > 0 && viewport()->height() > 0 && !m_bFrozen)
        ScrollToEnd();
    UpdateScrollState();
}

void CChannelText::showEvent(QShowEvent* e)
{
    CRichVelora::showEvent(e);
    // Set before UpdateScrollState, which does nothing while this is 0.
    m_bShown = 1;
    if (!m_bFrozen) {
        ScrollToEnd();
        UpdateScrollState();
    }
}

void CChannelText::hideEvent(QHideEvent* e)
{
    CRichVelora::hideEvent(e);
    // From here UpdateScrollState leaves m_bFrozen alone, so showEvent can tell whether the view
    // was following.
    m_bShown = 0;
}
