#include "ui/veloraview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "settings/setting.h"
#include "settings/settinglist.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "ui/framehost.h"

namespace {
constexpr UINT IDS_CONNECT_INFO_MISSING = 61611;
constexpr UINT IDS_CONFIRM_EXIT = 61570;
constexpr UINT_PTR TIMER_DOCUMENT = 101;
// The URL menu offers the newest distinct URLs, at most this many.
constexpr std::size_t kUrlMenuEntries = 10;
}

class CVeloraView::CFrameTarget : public CMessageTarget
{
public:
    explicit CFrameTarget(CVeloraView* frame) : m_pFrame(frame) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_pFrame->WindowProc(msg, wParam, lParam);
    }

private:
    CVeloraView* m_pFrame;
};

CVeloraView::CVeloraView(CFrameHost* pHost, QWidget* parent)
    : QMainWindow(parent), m_pHost(pHost), m_pTarget(std::make_unique<CFrameTarget>(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_pHost) {
        m_pSetting = m_pHost->GetNextFrameSetting();
        m_pHost->SetCurrentFrame(this);
    }
    UpdateCaption();
}

CVeloraView::~CVeloraView()
{
    // The document goes before the frame leaves the list, so nothing finds a half-gone frame.
    m_pDoc.reset();
    if (m_pHost)
        m_pHost->RemoveFrame(this);
}

BOOL CVeloraView::CreateDocument()
{
    auto doc = std::make_unique<CVeloraDoc>(this);
    if (!doc->OnNewDocument())
        return FALSE;
    m_pDoc = std::move(doc);
    return TRUE;
}

void CVeloraView::SetSetting(CSetting* pSetting)
{
    m_pSetting = pSetting;
    UpdateCaption();
}

void CVeloraView::UpdateCaption()
{
    QString title = QStringLiteral("VELORA");
    if (m_pSetting)
        title = m_pSetting->Name.empty() ? QStringLiteral("Default") : SjisToQString(m_pSetting->Name);
    setWindowTitle(title);
}

void CVeloraView::ApplyFont()
{
    m_bHasFont = 0;
    if (!m_pSetting)
        return;
    const LOGFONT& lf = m_pSetting->Font;
    std::size_t len = 0;
    while (len < sizeof lf.lfFaceName && lf.lfFaceName[len] != '\0')
        ++len;
    QFont font;
    if (len > 0)
        font.setFamily(SjisToQString(std::string_view(lf.lfFaceName, len)));
    if (lf.lfHeight != 0)
        font.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    m_font = font;
    m_bHasFont = 1;
    if (m_pDoc) {
        m_pDoc->UpdateAllViews(VH_FONT, &m_font);
        m_pDoc->UpdateAllViews(VH_RESIZE);
    }
}

void CVeloraView::ApplyLayout()
{
    if (!m_pSetting)
        return;
    const int width = m_pSetting->Width > 0 ? m_pSetting->Width : 400;
    const int height = m_pSetting->Height > 0 ? m_pSetting->Height : 400;
    setGeometry(m_pSetting->Left, m_pSetting->Top, width, height);
    ShowWindow(m_pSetting->ShowCmd == SW_HIDE ? SW_SHOWNORMAL : m_pSetting->ShowCmd);
    m_pSetting->PlacementApplied = 1;
}

bool CVeloraView::HasConnectSettings() const
{
    return m_pSetting && !m_pSetting->HostName.empty() && m_pSetting->Port != 0 && !m_pSetting->Nick.empty() &&
           !m_pSetting->RealName.empty();
}

void CVeloraView::Connect()
{
    if (!HasConnectSettings()) {
        QMessageBox::information(this, QStringLiteral("VELORA"), SjisToQString(LoadString(IDS_CONNECT_INFO_MISSING)));
        // The IRC settings dialog opens here once the preference dialogs exist.
        return;
    }
    if (m_pSetting != m_pConnectSetting) {
        ApplyLayout();
        ApplyFont();
    }
    m_pConnectDoc = m_pDoc.get();
    if (!m_pConnectDoc)
        return;
    m_pConnectDoc->SetConnectionState(DOCSTATE_CONNECTING);
    m_pConnectSetting = m_pSetting;
    // The document's session connects here (host, port, nick, user, real name, password); a
    // refused start goes to the connect-failed handling, a started one arms the watchdog.
    m_pSetting->Connected = 1;
}

void CVeloraView::ShowWindow(int nCmdShow)
{
    switch (nCmdShow) {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        setAttribute(Qt::WA_ShowWithoutActivating);
        showNormal();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    case SW_SHOW:
        show();
        break;
    default:
        showNormal();
        break;
    }
}

void CVeloraView::BringToFront()
{
    // Raised above every other window without moving, sizing or activating it; an always-on-top
    // setting keeps the frame in the top band.
    if (!isVisible())
        show();
    raise();
}

BOOL CVeloraView::CanCloseFrame()
{
    return m_pDoc ? m_pDoc->SaveModified() : TRUE;
}

HWND CVeloraView::GetSafeHwnd() const
{
    return m_pTarget->GetSafeHwnd();
}

BOOL CVeloraView::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_pTarget->PostMessage(msg, wParam, lParam);
}

LRESULT CVeloraView::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_pTarget->SendMessage(msg, wParam, lParam);
}

LRESULT CVeloraView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case WM_TIMER:
        if (wParam == TIMER_DOCUMENT && m_nDocumentTimer) {
            // One-shot: the document's ISON poll joins here with the notify watch.
            StopDocumentTimer();
        }
        return 0;
    case WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}

BOOL CVeloraView::OnCommand(UINT nID)
{
    // The frame's own commands join here; the rest go to the application's map.
    return m_pHost ? m_pHost->OnCommand(nID) : FALSE;
}

void CVeloraView::closeEvent(QCloseEvent* e)
{
    if (!m_bClosing) {
        if (!(m_pHost && m_pHost->IsCloseConfirmed()) && !CanCloseFrame()) {
            e->ignore();
            return;
        }
        m_bClosing = 1;
        hide();
        // A connected frame sends QUIT here and waits for the link to end (at most 3000 ms)
        // once the session exists; until then it closes at once.
    }
    if (m_pHost)
        m_pHost->OnFrameClosing(this);
    if (m_pSetting)
        m_pSetting->Connected = 0;
    e->accept();
}

void CVeloraView::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        m_bActive = isActiveWindow() ? 1 : 0;
        if (m_bActive) {
            if (m_pHost)
                m_pHost->SetCurrentFrame(this);
        }
    }
}

BOOL CVeloraView::IsClosingAll() const
{
    return m_pHost && m_pHost->IsClosingAll();
}

CDccDialogHost* CVeloraView::GetDccDialogHost() const
{
    return m_pHost ? m_pHost->GetDccDialogHost() : nullptr;
}

void CVeloraView::OpenUrl(const std::string& url)
{
    if (m_pHost)
        m_pHost->OpenUrl(url, m_pSetting);
}

const CSettingList* CVeloraView::GetSettingList() const
{
    return m_pHost ? m_pHost->GetSettingList() : nullptr;
}

void CVeloraView::NoteCloseAsked()
{
    if (m_pHost)
        m_pHost->NoteCloseAsked();
}

int CVeloraView::AskExitConfirm(const std::string& name)
{
    // OK closes, the middle button minimises instead, Cancel keeps the frame.
    const std::string text = FormatString(IDS_CONFIRM_EXIT, {name});
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("終了確認"), SjisToQString(text), QMessageBox::NoButton,
                    this);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* iconify = box.addButton(QString::fromUtf8("ICON化する"), QMessageBox::ActionRole);
    box.addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    if (box.clickedButton() == ok)
        return IDOK;
    if (box.clickedButton() == iconify)
        return IDC_ICONIFY;
    return IDCANCEL;
}

CMessageTarget* CVeloraView::GetEventTarget()
{
    return m_pTarget.get();
}

BOOL CVeloraView::StartDocumentTimer(UINT nElapse)
{
    m_nDocumentTimer = m_pTarget->SetTimer(TIMER_DOCUMENT, nElapse);
    return m_nDocumentTimer != 0;
}

void CVeloraView::StopDocumentTimer()
{
    if (!m_nDocumentTimer)
        return;
    m_pTarget->KillTimer(m_nDocumentTimer);
    m_nDocumentTimer = 0;
}

void CVeloraView::UpdateUrlMenu()
{
    // The menu items come with the frame's menus; the document's list behind them is kept here.
    if (!m_pDoc)
        return;
    CStringList& menu = m_pDoc->m_urlMenu;
    menu.clear();
    for (int i = m_pDoc->GetUrlCount() - 1; i >= 0 && menu.size() < kUrlMenuEntries; --i) {
        const std::string url = m_pDoc->GetUrlText(i);
        if (url.empty())
            break;
        if (std::find(menu.begin(), menu.end(), url) == menu.end())
            menu.push_back(url);
    }
}

void CVeloraView::StartFlashing()
{
    // Until the frame is activated the window manager shows that it wants attention.
    if (!isActiveWindow())
        QApplication::alert(this, 0);
}

void CVeloraView::ShowKeywordHits()
{
    // The keyword-hit dialog opens here once it exists.
}
