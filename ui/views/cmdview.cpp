/*
 * Keeps one text window per channel in a stack, with the channel selector, buttons and input line
 * around it. The document drives the windows through OnUpdate, whose hints create, fill, switch
 * and remove them; user actions go the other way, to the document or the frame. m_pCurrent is null
 * or one of m_windows, so removing a window has to clear it. A typed line passes through OnOK to
 * the document and then into the history, and the view may be destroyed on the way. Geometry comes
 * from OnSize, which is run again after changes of size, font or current window.
 */
#include "ui/views/cmdview.h"
#include "ui/views/viewcommon.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>

#include "document/channel.h"
#include "document/displayline.h"
#include "document/externalreport.h"
#include "document/hitlist.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/interp/commandcontext.h"
#include "settings/setting.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"
#include "ui/views/channeltext.h"
#include "ui/views/dropedit.h"

namespace {

// Growth step of the text windows' buffers.
constexpr int kBufferGrowStep = 4096;

// Dialog units of the view's template to pixels, by the view's font.
struct DialogUnits
{
    // Four horizontal units make one average character width and eight vertical units one font
    // height. Both bases are at least 1, so a font without metrics can't collapse the layout to
    // zero.
    explicit DialogUnits(const QWidget* w)
    {
        const QFontMetrics fm(w->font());
        cx = std::max(1, fm.averageCharWidth());
        cy = std::max(1, fm.height());
    }
    // Multiplies before dividing to keep the fraction: with cx 7, X(11) is 77 / 4 = 19, while 11 *
    // (7 / 4) would give 11.
    int X(int dlu) const { return dlu * cx / 4; }
    int Y(int dlu) const { return dlu * cy / 8; }
    int cx;
    int cy;
};

QColor ColorOf(COLORREF cr)
{
    // A COLORREF holds red in its lowest byte, the reverse of Qt's packed order: 0x00FF8000
    // becomes red 0, green 128, blue 255.
    return QColor(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF);
}

} // namespace

CChannelSpin::CChannelSpin(QWidget* parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFocusPolicy(Qt::NoFocus);
    setReadOnly(true);
    setFrame(false);
}

// The size of the step is ignored, so a step of 10 still moves one channel.
void CChannelSpin::stepBy(int steps)
{
    if (!m_pDoc)
        return;
    if (steps > 0)
        m_pDoc->NextChannel();
    else
        m_pDoc->PrevChannel();
}

// Null when the widget is null or its top-level window is not a CVeloraView, as before the view is
// put into its frame.
CSetting* GetFrameSetting(QWidget* pWindow)
{
    auto* frame = pWindow ? qobject_cast<CVeloraView*>(pWindow->window()) : nullptr;
    return frame ? frame->GetFrameSetting() : nullptr;
}

CCmdView::CCmdView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(0, 0);
    m_pChannelCombo = new QComboBox(this);
    m_pChannelCombo->setFocusPolicy(Qt::StrongFocus);
    m_pSpin = new CChannelSpin(this);
    m_pUrlButton = new QPushButton(QStringLiteral("URL"), this);
    m_pUrlButton->setFocusPolicy(Qt::NoFocus);
    m_pFreeze = new QCheckBox(QStringLiteral("画面停止"), this);
    m_pCheckButton = new QPushButton(QStringLiteral("CHECK"), this);
    m_pCheckButton->setFocusPolicy(Qt::TabFocus);
    m_pStack = new QStackedWidget(this);
    m_pEdit = new CCmdEdit(this, this);

    // activated and clicked report user actions and not setCurrentIndex or setChecked, so the
    // selector and the check box can be updated from hints without coming back here as commands.
    connect(m_pChannelCombo, &QComboBox::activated, this, [this](int) { OnSelChangeChannel(); });
    connect(m_pUrlButton, &QPushButton::clicked, this, [this] { OnUrlButton(); });
    connect(m_pFreeze, &QCheckBox::clicked, this, [this] { OnFreeze(); });
    connect(m_pCheckButton, &QPushButton::clicked, this, [this] { OnCheckCalled(); });
    UpdateCheckButton(0);
}

CCmdView::~CCmdView()
{
    // Detached first, so that no hint from the document arrives while the windows are being
    // deleted.
    SetDocument(nullptr);
    m_pCurrent = nullptr;
    // Left to the stack, the windows would go in the QWidget destructor, after this class's
    // members, while still holding this view as their host.
    for (CChannelText* w : m_windows)
        delete w;
    m_windows.clear();
}

void CCmdView::SetDocument(CVeloraDoc* pDoc)
{
    // The input line and the spin control keep their own copies of the pointer, so all three
    // change together. The view leaves the old document before the switch and joins the new one
    // after it; null only detaches.
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = pDoc;
    m_pEdit->m_pDoc = pDoc;
    m_pSpin->m_pDoc = pDoc;
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CVeloraView* CCmdView::GetFrame() const
{
    return qobject_cast<CVeloraView*>(window());
}

CSetting* CCmdView::GetFrameSetting() const
{
    // The document's setting comes first; the frame's serves while no document is set. The :: is
    // needed because this member hides the free function of the same name.
    if (m_pDoc)
        return m_pDoc->GetSettings();
    return ::GetFrameSetting(const_cast<CCmdView*>(this));
}

CRichVelora* CCmdView::GetCurrentTextWindow() const
{
    return m_pCurrent;
}

// ---------------------------------------------------------------------------------------------
// Hints

void CCmdView::OnUpdate(const CViewHint& hint)
{
    switch (hint.Code()) {
    case VH_CHANNEL_SET:
        RebuildChannelSelector();
        break;
    case VH_ADD_LINE: {
        // A line without a channel, or for a channel that has no window, is dropped. Past the test
        // on w the line's channel can't be null, since the lookup answers null for a null channel.
        auto* line = hint.Get<VH_ADD_LINE>();
        CChannelText* w = line ? FindChannelWindowByChannel(line->GetChannel()) : nullptr;
        if (!w)
            break;
        // OnDccOption passes nothing on while there is no session, so the window's switches are
        // handed over again with each line of a DCC chat.
        if (line->GetChannel()->IsDccChat() && m_pDoc && m_pDoc->HasSession())
            PassDccOptions(w);
        w->AppendLine(*line);
        break;
    }
    case VH_CURRENT_CHANNEL:
        if (CVeloraView* frame = GetFrame())
            frame->BuildChannelMenu(hint.Get<VH_CURRENT_CHANNEL>());
        SetCurrentWindow(hint.Get<VH_CURRENT_CHANNEL>());
        break;
    case VH_REFRESH:
        Refresh();
        break;
    case VH_WINDOW_CREATED:
        CreateChannelWindow(hint.Get<VH_WINDOW_CREATED>());
        break;
    case VH_CAPTURE: {
        auto* rec = hint.Get<VH_CAPTURE>();
        if (CChannelText* w = rec ? FindChannelWindow(rec->m_strWhere) : nullptr)
            w->CaptureContext(rec);
        break;
    }
    case VH_UNCAPTURE:
        // The record's window may have been renamed since the capture began.
        for (CChannelText* w : m_windows)
            w->RemoveCapture(hint.Get<VH_UNCAPTURE>());
        break;
    case VH_HITS_CHANGED:
        UpdateCheckButton(hint.Get<VH_HITS_CHANGED>());
        break;
    case VH_LAYOUT_APPLIED:
    case VH_COLORS:
        ApplyColorSettings(hint.Get<VH_LAYOUT_APPLIED, VH_COLORS>());
        break;
    case VH_RESIZE:
        OnSize(width(), height());
        break;
    case VH_LOG_FILE:
        // Without a current window the sender's object is left untouched.
        if (m_pCurrent && hint.Get<VH_LOG_FILE>())
            m_pCurrent->GetLogFileName(*hint.Get<VH_LOG_FILE>());
        break;
    case VH_CONNECTED:
        // The flag is kept beside Qt's own drop setting because the drag handlers test it again.
        m_bAcceptFiles = hint.Get<VH_CONNECTED>();
        setAcceptDrops(m_bAcceptFiles != 0);
        break;
    case VH_WINDOW_REACTIVATED:
        if (CChannelText* w = FindChannelWindowByChannel(hint.Get<VH_WINDOW_REACTIVATED>()))
            w->ApplySettings(GetFrameSetting());
        break;
    case VH_FREEZE_STATE:
        // The state is read back from the window, so the check box shows what the window does and
        // not what was last clicked.
        m_nFreeze = m_pCurrent && m_pCurrent->IsFrozen() ? 1 : 0;
        m_pFreeze->setChecked(m_nFreeze != 0);
        break;
    case VH_WINDOW_REMOVED:
        RemoveChannelWindow(hint.Get<VH_WINDOW_REMOVED>());
        break;
    case VH_FONT:
        SetFont(hint.Get<VH_FONT>());
        break;
    case VH_WINDOW_LAYOUT:
        if (CVeloraView* frame = GetFrame()) {
            frame->ApplyTopMost();
            frame->UpdateMenuVisibility();
        }
        OnSize(width(), height());
        break;
    case VH_GENERAL_SETTINGS:
        ApplyBufferLimits(hint.Get<VH_GENERAL_SETTINGS>());
        break;
    default:
        break;
    }
}

void CCmdView::RebuildChannelSelector()
{
    m_pChannelCombo->setUpdatesEnabled(false);
    m_pChannelCombo->clear();
    if (m_pDoc) {
        // Inactive channels are skipped, so a row's index says nothing about the channel; its
        // number travels as item data for OnSelChangeChannel. count() before addItem is the index
        // the row is about to get: with the second of three channels inactive and the third
        // current, selected becomes 1. If the current name isn't found, the first row is selected.
        const std::string current = m_pDoc->GetCurrentChannelName();
        int selected = 0;
        for (CChannel* pChannel : m_pDoc->GetChannels()) {
            if (!pChannel || !pChannel->IsActive())
                continue;
            if (pChannel->GetName() == current)
                selected = m_pChannelCombo->count();
            m_pChannelCombo->addItem(SjisToQString(pChannel->GetMenuLabel()), pChannel->GetNumber());
        }
        if (m_pChannelCombo->count() > 0)
            m_pChannelCombo->setCurrentIndex(selected);
    }
    m_pChannelCombo->setUpdatesEnabled(true);
    m_pChannelCombo->update();
}

void CCmdView::SetCurrentWindow(CChannel* pChannel)
{
    // The selector is matched by label. If no row carries it, as when the selector hasn't been
    // rebuilt yet, the old selection stays.
    if (pChannel) {
        const int i = m_pChannelCombo->findText(SjisToQString(pChannel->GetMenuLabel()), Qt::MatchExactly);
        if (i >= 0)
            m_pChannelCombo->setCurrentIndex(i);
    }
    // With a null channel or one without a window, m_pCurrent becomes null while the stack keeps
    // its page; code using m_pCurrent has to allow for that.
    CChannelText* pNew = FindChannelWindowByChannel(pChannel);
    CChannelText* pOld = m_pCurrent;
    m_pCurrent = pNew;
    if (pNew) {
        pNew->setFocusPolicy(Qt::StrongFocus);
        // The stack keeps the others alive with their rows, selection and scroll position.
        m_pStack->setCurrentWidget(pNew);
        if (pOld && pOld != pNew && pOld->hasFocus())
            pNew->setFocus(Qt::OtherFocusReason);
    }
    // Just the current window can be reached with Tab; the others take focus by click alone.
    if (pOld && pOld != pNew)
        pOld->setFocusPolicy(Qt::ClickFocus);
    OnSize(width(), height());
    // Freezing belongs to each window, so the check box has to follow the switch.
    m_nFreeze = pNew && pNew->IsFrozen() ? 1 : 0;
    m_pFreeze->setChecked(m_nFreeze != 0);
}

void CCmdView::CreateChannelWindow(CChannel* pChannel)
{
    // A repeated hint for the same channel makes no second window, which keeps the lookup by
    // channel unambiguous.
    if (!pChannel || FindChannelWindowByChannel(pChannel))
        return;
    auto* w = new CChannelText(pChannel, m_pStack);
    w->Create(0, QRect(), m_pStack, 0);
    w->SetDocument(m_pDoc);
    w->SetHost(this);
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    w->setFocusPolicy(Qt::ClickFocus);
    w->ApplySettings(GetFrameSetting());
    // SetFont keeps the pointer and no copy, so the font has to outlive its use here for windows
    // created later.
    if (m_pFont)
        w->SetFont(m_pFont);
    // Being added doesn't make the window current: m_pCurrent changes when SetCurrentWindow is
    // called.
    m_pStack->addWidget(w);
    m_windows.push_back(w);
    const CDisplayLine created(nullptr, DL_PLAIN, "Created\r\n", DL_ORDINARY);
    w->AppendLine(created);
}

void CCmdView::RemoveChannelWindow(CChannel* pChannel)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(),
                           [pChannel](const CChannelText* w) { return w->GetChannel() == pChannel; });
    if (it == m_windows.end())
        return;
    CChannelText* w = *it;
    m_windows.erase(it);
    // Must precede the deletion, as the input line and the commands reach the window through
    // m_pCurrent. No successor is chosen here; that waits for the next call of SetCurrentWindow.
    if (m_pCurrent == w)
        m_pCurrent = nullptr;
    m_pStack->removeWidget(w);
    w->hide();
    // The window lives on until the event loop deletes it, so it is cut off from document and host
    // for events that still reach it.
    w->SetDocument(nullptr);
    w->SetHost(nullptr);
    // It may be the window whose own handler led here.
    w->deleteLater();
}

CChannelText* CCmdView::FindChannelWindow(const std::string& name) const
{
    for (CChannelText* w : m_windows)
        if (w->GetChannel() && w->GetChannel()->IsName(name))
            return w;
    return nullptr;
}

CChannelText* CCmdView::FindChannelWindowByChannel(const CChannel* pChannel) const
{
    if (!pChannel)
        return nullptr;
    for (CChannelText* w : m_windows)
        if (w->GetChannel() == pChannel)
            return w;
    return nullptr;
}

void CCmdView::Refresh()
{
    // The focus in this pane makes it the frame's active one.
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// The typed line

void CCmdView::OnOK()
{
    // Covers callers other than the key handler, which has already cleared the hint by the time it
    // calls here.
    if (m_pEdit->ClearPlaceholder())
        return;
    const std::string line = QStringToSjis(m_pEdit->text());
    if (line.empty() || !m_pDoc)
        return;
    // A command line may close the frame, or change windows, before it returns.
    QPointer<CCmdView> self(this);
    if (m_pDoc->HasSession()) {
        // A command works without a current channel, plain text doesn't. The edit is cleared
        // beforehand, and line is a separate copy that stays valid whatever happens to the
        // control.
        if (line[0] == '/') {
            m_pEdit->clear();
            m_pDoc->ExecuteLine(line);
            // self is tested first because m_pDoc is itself a member of the view. The view can
            // also survive with its document taken away, hence the second test.
            if (!self || !m_pDoc)
                return;
        } else if (CChannel* pChannel = m_pDoc->GetCurrentChannel()) {
            // With hook handlers the line is theirs; without, nothing ran and the window stays.
            const bool hooked = m_pDoc->RaiseInputHook(line);
            if (!self || !m_pDoc)
                return;
            // Text typed in a console channel is not sent, yet it goes on to the input event and
            // the history like any other line.
            if (!hooked && !pChannel->IsConsole())
                m_pDoc->SendTextToTargets(pChannel->GetName(), line, FALSE);
        }
    }
    // Reached without a session too: the line is then neither run nor sent, but the event is
    // raised and the line is remembered.
    if (m_pDoc->GetCurrentChannel()) {
        m_pDoc->RaiseInputEvent(line);
        if (!self || !m_pDoc)
            return;
    }
    AddHistory(line);
    m_pEdit->clear();
}

void CCmdView::AddHistory(const std::string& line)
{
    CSetting* s = GetFrameSetting();
    if (!s)
        return;
    // As typed: a recalled line must send what was sent. The history lives only in memory;
    // what is logged, echoed or handed to scripts is masked where it goes out.
    m_history.remove(line);
    m_history.push_front(line);
    // -1 means that no entry is being shown, so the next Up starts again at the newest line.
    m_nHistoryCursor = -1;
    m_strSavedLine.clear();
    // Clamped before the cast, since a negative setting would turn into a huge unsigned limit.
    // With 0 the line just added is dropped again; with 3 a fourth line pushes out the oldest.
    const std::size_t limit = static_cast<std::size_t>(std::max(s->MaxHistory, 0));
    while (m_history.size() > limit)
        m_history.pop_back();
}

void CCmdView::ShowHistoryItem(int index)
{
    // Index 0 is the newest line. An index out of range leaves the edit as it is.
    if (index < 0 || index >= static_cast<int>(m_history.size()))
        return;
    m_pEdit->setText(SjisToQString(*std::next(m_history.begin(), index)));
    m_pEdit->end(false);
}

void CCmdView::OnHistoryPrev()
{
    if (m_history.empty())
        return;
    // Saved on the first step only; saving on later ones would replace the half-typed line with a
    // recalled one.
    if (m_nHistoryCursor == -1)
        m_strSavedLine = QStringToSjis(m_pEdit->text());
    // Stops at the oldest entry: with two lines stored, three presses take the cursor from -1 to
    // 0, 1 and 1.
    m_nHistoryCursor = std::min(m_nHistoryCursor + 1, static_cast<int>(m_history.size()) - 1);
    ShowHistoryItem(m_nHistoryCursor);
    Refresh();
}

void CCmdView::OnHistoryNext()
{
    if (m_nHistoryCursor >= 0) {
        // Going from 1 to 0 shows the newest line, and going from 0 to -1 brings back what was
        // being typed before the first Up.
        --m_nHistoryCursor;
        if (m_nHistoryCursor >= 0) {
            ShowHistoryItem(m_nHistoryCursor);
        } else {
            m_pEdit->setText(SjisToQString(m_strSavedLine));
            m_pEdit->end(false);
        }
    } else if (!m_pEdit->text().isEmpty()) {
        // Down on an unsent line puts it away in the history and empties the edit, so Up can fetch
        // it back.
        AddHistory(QStringToSjis(m_pEdit->text()));
        m_pEdit->clear();
    }
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Controls

void CCmdView::OnSelChangeChannel()
{
    if (!m_pDoc)
        return;
    // The data is invalid when the selector is empty. The number may also belong to a channel no
    // longer active since the rows were built; the lookup then gives null and the current channel
    // stays.
    const QVariant number = m_pChannelCombo->currentData();
    if (number.isValid())
        if (CChannel* pChannel = m_pDoc->GetChannels().GetActiveByNumber(number.toInt()))
            m_pDoc->SetCurrentChannel(pChannel);
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

void CCmdView::OnFreeze()
{
    if (m_pCurrent) {
        // The click has already flipped the box, but the window decides: its state is toggled and
        // read back, and the box is set from that. Without a window the box's own state is kept.
        m_pCurrent->SetFrozen(!m_pCurrent->IsFrozen());
        m_nFreeze = m_pCurrent->IsFrozen() ? 1 : 0;
    } else {
        m_nFreeze = m_pFreeze->isChecked() ? 1 : 0;
    }
    m_pFreeze->setChecked(m_nFreeze != 0);
    Refresh();
}

void CCmdView::OnCheckCalled()
{
    Refresh();
    if (CVeloraView* frame = GetFrame())
        frame->PostMessage(WM_COMMAND, ID_SHOW_KEYWORD_HITS, 0);
}

void CCmdView::UpdateCheckButton(int bHits)
{
    // The look follows bHits, while the enabled state asks the document for a first hit, so the
    // button can be usable in its plain look. Without a document it is disabled.
    m_strCheckBitmaps = bHits ? "CHECK" : "CHECKX";
    // The bitmaps' look: the word stands out while there are hits.
    m_pCheckButton->setStyleSheet(bHits ? QStringLiteral("color: red; font-weight: bold;") : QString());
    m_pCheckButton->setEnabled(m_pDoc && m_pDoc->GetHit(0) != nullptr);
    m_pCheckButton->update();
}

void CCmdView::OnUrlButton()
{
    CVeloraView* frame = GetFrame();
    if (frame && frame->GetHost())
        frame->GetHost()->StartBrowserThread(frame, frame->GetFrameSetting());
    Refresh();
}

void CCmdView::OnInsertUrl(const std::string& url)
{
    // With the flag still set, the next Enter would count as pressed on the hint and the line with
    // the URL would not be sent.
    m_pEdit->ClearPlaceholder();
    // insert() replaces the selection as one step that can be undone.
    m_pEdit->insert(SjisToQString(url));
    // The event follows the insertion, so its handlers run with the URL already in the line.
    CSetting* s = GetFrameSetting();
    if (s && m_pDoc)
        m_pDoc->GetExternalReport().FireVeloraEvent(s->Name, "URLBUTTON", CStringArray{url});
}

void CCmdView::OnChannelMenu()
{
    if (!m_pCurrent)
        return;
    QWidget* target = m_pCurrent->viewport();
    // The viewport's centre stands in for the mouse position. The event queue takes ownership of
    // both events.
    const QPoint middle = target->rect().center();
    // Posted, so the popup opens after this command returns.
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, middle, target->mapToGlobal(middle),
                                                        Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, middle,
                                                        target->mapToGlobal(middle), Qt::RightButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

bool CCmdView::IsDccOptionEnabled(UINT) const
{
    // The id isn't looked at: the three switches share one condition, a current window on a DCC
    // chat. The two methods below rely on it to know that m_pCurrent isn't null.
    return m_pCurrent && m_pCurrent->GetChannel() && m_pCurrent->GetChannel()->IsDccChat();
}

bool CCmdView::IsDccOptionChecked(UINT nID) const
{
    if (!IsDccOptionEnabled(nID))
        return false;
    switch (nID) {
    case ID_DCC_LINE_FEED:
        return m_pCurrent->m_bLfOnly != 0;
    case ID_DCC_RAW_RECEIVE:
        return m_pCurrent->m_bInputSjis != 0;
    case ID_DCC_RAW_SEND:
        return m_pCurrent->m_bOutputSjis != 0;
    default:
        return false;
    }
}

void CCmdView::OnDccOption(UINT nID)
{
    if (!IsDccOptionEnabled(nID))
        return;
    // The switches live in the window, so each chat keeps its own. An unknown id returns before
    // anything is passed on.
    switch (nID) {
    case ID_DCC_LINE_FEED:
        m_pCurrent->m_bLfOnly = !m_pCurrent->m_bLfOnly;
        break;
    case ID_DCC_RAW_RECEIVE:
        m_pCurrent->m_bInputSjis = !m_pCurrent->m_bInputSjis;
        break;
    case ID_DCC_RAW_SEND:
        m_pCurrent->m_bOutputSjis = !m_pCurrent->m_bOutputSjis;
        break;
    default:
        return;
    }
    if (m_pDoc && m_pDoc->HasSession())
        PassDccOptions(m_pCurrent);
}

void CCmdView::PassDccOptions(CChannelText* pWindow)
{
    if (!pWindow || !pWindow->GetChannel() || !m_pDoc)
        return;
    // The three values go together, addressed by channel name, even when just one has changed.
    m_pDoc->SetDccChatOptions(pWindow->GetChannel()->GetName(), pWindow->m_bLfOnly, pWindow->m_bInputSjis,
                              pWindow->m_bOutputSjis);
}

// ---------------------------------------------------------------------------------------------
// Fonts, colours, limits

void CCmdView::SetFont(const QFont* pFont)
{
    m_pFont = pFont;
    // Null is remembered for windows created later, but the existing controls keep the font they
    // have.
    if (!pFont)
        return;
    m_pChannelCombo->setFont(*pFont);
    m_pEdit->setFont(*pFont);
    for (CChannelText* w : m_windows)
        w->SetFont(pFont);
    // The input line's minimum height follows its font, so the places below or above it have to be
    // worked out again.
    OnSize(width(), height());
}

void CCmdView::ApplyBufferLimits(CSetting* pSetting)
{
    if (!pSetting)
        return;
    for (CChannelText* w : m_windows)
        w->SetLimits(pSetting->MaxBufferSize, pSetting->ThresholdBufferSize, kBufferGrowStep);
}

void CCmdView::ApplyColorSettings(CSetting* pSetting)
{
    if (!pSetting)
        return;
    for (CChannelText* w : m_windows)
        w->SetBackgroundColor(pSetting->UseWindowsColor, pSetting->BackgroundColor);
    if (m_pCurrent)
        m_pCurrent->viewport()->update();
    m_bSystemColors = pSetting->UseWindowsColor;
    m_crInputBack = pSetting->BackgroundColor;
    m_crInputText = pSetting->TextColor;
    // Starting from the application's palette and not the edit's current one lets the system
    // colours come back when own colours are switched off.
    QPalette palette = QApplication::palette(m_pEdit);
    if (!m_bSystemColors) {
        palette.setColor(QPalette::Base, ColorOf(m_crInputBack));
        palette.setColor(QPalette::Text, ColorOf(m_crInputText));
    }
    m_pEdit->setPalette(palette);
    m_pEdit->update();
}

void CCmdView::SetBackgroundImageAll(const std::string& path)
{
    for (CChannelText* w : m_windows)
        if (w->GetChannel())
            w->SetBackgroundImage(path.empty() ? nullptr : path.c_str(), FALSE);
}

void CCmdView::ScrollCurrentText(int nRows)
{
    if (m_pCurrent)
        m_pCurrent->ScrollRows(nRows);
}

void CCmdView::ActivateFrameByOffset(int nCount)
{
    CVeloraView* frame = GetFrame();
    if (frame && frame->GetHost())
        frame->GetHost()->ActivateFrameByOffset(nCount, frame);
}

// ---------------------------------------------------------------------------------------------
// Layout

void CCmdView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The size is taken from the event and handed on, so the layout matches the new size.
    OnSize(e->size().width(), e->size().height());
}

void CCmdView::OnSize(int cx, int cy)
{
    const DialogUnits du(this);
    if (!m_bButtonsLoaded) {
        m_bButtonsLoaded = 1;
        UpdateCheckButton(0);
    }
    // The template's places, each control widened to its caption where the font needs it and
    // moved right of the one before.
    const QFontMetrics fm(font());
    const int pad = du.X(4);
    // With an average width of 6, X(21) is 31 and pad is 6; a caption 40 pixels wide needs 46, so
    // the button grows to 46 and starts at cx - 46, flush with the right edge.
    const QSize checkSize(std::max(du.X(21), fm.horizontalAdvance(m_pCheckButton->text()) + pad), du.Y(12));
    m_pCheckButton->setGeometry(cx - checkSize.width(), 0, checkSize.width(), checkSize.height());
    const QRect url(du.X(122), du.Y(1), std::max(du.X(17), fm.horizontalAdvance(m_pUrlButton->text()) + pad),
                    du.Y(14));
    // right() is the last pixel inside the rectangle, hence the + 1. With width 6 the URL button
    // starts at 183; widened to 30 it ends at 212, and the check box moves from 211 to 212 + 1 + 3
    // = 216.
    const QRect freeze(std::max(du.X(141), url.right() + 1 + du.X(2)), du.Y(3),
                       std::max(du.X(43), m_pFreeze->sizeHint().width()), du.Y(10));
    m_pUrlButton->setGeometry(url);
    m_pFreeze->setGeometry(freeze);
    // The lowest bottom edge of the three. With a font height of 16 they end at 24, 26 and 30, so
    // the row is 30 high and the selector, starting at 4, gets 26.
    const int rowHeight =
        std::max({checkSize.height(), freeze.y() + freeze.height(), url.y() + url.height()});
    const int selectorTop = du.Y(2);
    m_pChannelCombo->setGeometry(du.X(11), selectorTop, du.X(109), rowHeight - selectorTop);
    m_pSpin->setGeometry(du.X(1), selectorTop, du.X(11), rowHeight - selectorTop);

    const int editHeight = std::max(rowHeight - selectorTop, m_pEdit->minimumSizeHint().height());
    CSetting* s = GetFrameSetting();
    QRect text;
    // The setting puts the input line below the text or above it. With cy 400, a row of 30 and an
    // edit of 26, below gives an edit at 373 and text from 35, 337 high; above gives an edit at 35
    // and text from 63, 336 high. max() keeps the text from a negative height in a very small
    // view.
    if (s && s->IsCurrentOnCommand) {
        const int editTop = cy - 1 - editHeight;
        m_pEdit->setGeometry(0, editTop, cx, editHeight);
        text = QRect(0, rowHeight + 5, cx, std::max(0, editTop - 1 - (rowHeight + 5)));
    } else {
        const int editTop = rowHeight + 5;
        m_pEdit->setGeometry(0, editTop, cx, editHeight);
        const int textTop = editTop + editHeight + 2;
        text = QRect(0, textTop, cx, std::max(0, cy - 1 - textTop));
    }
    m_pStack->setGeometry(text);
    if (m_pCurrent)
        m_pCurrent->show();
}

// ---------------------------------------------------------------------------------------------
// Dropped files

void CCmdView::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_bAcceptFiles && !FirstDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CCmdView::dragMoveEvent(QDragMoveEvent* e)
{
    // Tested again for each move, since the connection may go down during the drag.
    if (m_bAcceptFiles && !FirstDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CCmdView::dropEvent(QDropEvent* e)
{
    // The flag isn't asked here; DropFile checks the link itself at the moment of the drop.
    const QString path = FirstDroppedFile(e->mimeData());
    if (path.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    DropFile(path);
}

void CCmdView::DropFile(const QString& localPath)
{
    // Without a document, a live link or a path the drop is ignored without a message, even though
    // dropEvent has already accepted it.
    if (!m_pDoc || !m_pDoc->IsLinkUp() || localPath.isEmpty())
        return;
    // The path goes as an argument ($0), so whatever its name holds is never read as script.
    m_pDoc->ExecuteLineEx(AskReceiverDropLine(), CStringArray{LocalPathToSjis(localPath.toStdString())});
}
