// Connection control of the frame: starting a connect, what a failed or lost link leads to,
// and the frame's timers.
#include <QMessageBox>

#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/msgtarget.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"
#include "ui/views/cmdview.h"

bool CVeloraView::HasConnectSettings() const
{
    return m_pSetting && !m_pSetting->HostName.empty() && m_pSetting->Port != 0 && !m_pSetting->Nick.empty() &&
           !m_pSetting->RealName.empty();
}

void CVeloraView::Connect()
{
    if (!HasConnectSettings()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("VELORA"),
                        SjisToQString(LoadString(IDS_CONNECT_INFO_MISSING)), QMessageBox::Ok, this);
        // The frame, or the setting the box is about, may go while the box is up.
        CLoopScope scope;
        WatchFrame(scope, m_pSetting);
        NestedLoop::ExecDialog(box);
        if (!scope.IsGone())
            OnIrcSettings();
        return;
    }
    CSetting* s = m_pSetting;
    if (m_pSetting != m_pConnectSetting) {
        ApplyLayout();
        ApplyFont();
        if (m_pCmdView && !s->HideInitialMessage)
            m_pCmdView->GetInputEdit()->ShowPlaceholder();
        if (m_pCmdView)
            m_pCmdView->GetInputEdit()->SelectAllFromStart();
    }
    m_pConnectDoc = m_pDoc.get();
    if (!m_pConnectDoc)
        return;
    m_pConnectDoc->SetConnectionState(DOCSTATE_CONNECTING);
    m_pConnectSetting = m_pSetting;
    const int rc = m_pConnectDoc->ConnectServer(s->HostName, s->Port, s->Nick, s->UID, s->RealName, s->Password);
    if (rc != 0) {
        OnConnectFailed();
        return;
    }
    m_nWatchdogTimer = GetEventTarget()->SetTimer(TIMER_WATCHDOG, m_nWatchdogMs);
    s->Connected = 1;
}

void CVeloraView::OnConnect()
{
    if (m_pConnectSetting) {
        // The setting of the last attempt may have been deleted meanwhile.
        if (!IsSettingInList(m_pConnectSetting))
            return;
        SetSetting(m_pConnectSetting);
    } else if (!IsSettingInList(m_pSetting)) {
        return;
    }
    Connect();
}

bool CVeloraView::OnUpdateConnect() const
{
    if (!m_pDoc || m_pDoc->GetConnectionState() != DOCSTATE_DISCONNECTED)
        return false;
    if (m_pDoc->IsOnline())
        return false;
    return m_pConnectSetting != nullptr || IsSettingInList(m_pSetting);
}

void CVeloraView::OnStartSession()
{
    ApplyFont();
    if (!m_pDoc)
        return;
    if (!m_pDoc->HasSession()) {
        if (!m_pSetting || m_pSetting->HostName.empty() || m_pSetting->Nick.empty() || m_pSetting->RealName.empty()) {
            PostMessage(WM_COMMAND, ID_GENERAL_SETTINGS, 0);
            return;
        }
        // The session is made with the document, and with it the script timer window; the
        // fetch window joins it when the interpreter has one.
        m_pDoc->OnNewDocument();
    }
    m_pDoc->CreateScriptTimerWnd();
    if (m_pSetting && m_pSetting->AutoConnectOnBoot)
        Connect();
    else
        PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
}

bool CVeloraView::OnUpdateStartSession() const
{
    return !(m_pDoc && m_pDoc->IsOnline());
}

void CVeloraView::OnForceDisconnect()
{
    SaveLayout();
    if (!QuitOwnNick())
        return;
    // The socket is dropped with its posted messages, so no end of link will come to save them.
    if (!EndScriptsOfLink())
        return;
    if (m_pSetting)
        m_pSetting->Connected = 0;
    StopWatchdogTimer();
    StopReconnectTimer();
}

BOOL CVeloraView::ForceDisconnect()
{
    OnForceDisconnect();
    return TRUE;
}

CVeloraDoc* CVeloraView::OpenNewConnection()
{
    CVeloraView* frame = m_pHost ? m_pHost->OpenConnectionFrame(nullptr) : nullptr;
    return frame ? frame->GetActiveDocument() : nullptr;
}

bool CVeloraView::OnUpdateForceDisconnect() const
{
    if (!m_pDoc)
        return false;
    return m_pDoc->GetConnectionState() != DOCSTATE_DISCONNECTED || m_pDoc->IsOnline();
}

bool CVeloraView::QuitOwnNick()
{
    if (!m_pDoc)
        return true;
    CIrcQuitEvent quit(m_pDoc->GetOwnNick(), std::string(), std::string());
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    m_pDoc->OnQuit(&quit, m_pSetting);
    if (scope.IsGone())
        return false;
    // A session that is still linked (no nick known yet) is cut all the same.
    if (m_pDoc)
        m_pDoc->Disconnect();
    if (m_pDoc)
        m_pDoc->SetConnectionState(DOCSTATE_DISCONNECTED);
    return true;
}

void CVeloraView::OnConnected()
{
    StopWatchdogTimer();
    m_bReconnectAllowed = 1;
    if (m_pDoc) {
        m_pDoc->SetConnectionState(DOCSTATE_CONNECTED);
        // The CONNECT handlers run script lines, which may end with the frame gone.
        CLoopScope scope;
        WatchFrame(scope, nullptr);
        m_pDoc->OnConnect();
        if (scope.IsGone())
            return;
    }
    if (m_bReconnecting)
        ShowStatusMessage(LoadString(IDS_RECONNECTED));
    m_bReconnecting = 0;
    m_bChannelListFresh = 1;
    if (m_pChannelListDlg)
        m_pChannelListDlg->EnableOK();
}

void CVeloraView::OnConnectFailed()
{
    StopWatchdogTimer();
    m_bReconnecting = 0;
    SetSetting(m_pConnectSetting ? m_pConnectSetting : m_pSetting);
    if (m_pSetting) {
        m_pSetting->Connected = 0;
        if (m_pDoc)
            m_pDoc->AddConsoleLine(
                FormatString(IDS_CONNECT_FAILED, {m_pSetting->HostName, std::to_string(m_pSetting->Port)}));
        if (m_pSetting->EventSwitch.bCONNECTAutoReconnect) {
            StartReconnectTimer();
            return;
        }
    }
    if (m_pDoc)
        m_pDoc->SetConnectionState(DOCSTATE_DISCONNECTED);
}

void CVeloraView::OnConnectionClosed()
{
    StopDocumentTimer();
    if (m_pConnectSetting)
        SetSetting(m_pConnectSetting);
    if (m_bClosing) {
        if (m_nCloseTimer) {
            GetEventTarget()->KillTimer(m_nCloseTimer);
            m_nCloseTimer = 0;
            // Closed from the queue, not from inside the session's event.
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        }
        return;
    }
    SaveLayout();
    if (m_pDoc)
        m_pDoc->UpdateAllViews<VH_CONNECTED>(false);
    CIrcSession* session = m_pDoc ? m_pDoc->GetSession() : nullptr;
    if (!session || !session->IsRegistered()) {
        // A link that never got up: nothing is left to cut, but the state must not hang, and
        // what the scripts set while it was coming up is kept.
        if (!EndScriptsOfLink())
            return;
        if (m_pDoc && m_pDoc->GetConnectionState() != DOCSTATE_RECONNECT_WAIT)
            m_pDoc->SetConnectionState(DOCSTATE_DISCONNECTED);
        if (m_pSetting)
            m_pSetting->Connected = 0;
        return;
    }
    const bool quitting = session->IsQuitting();
    if (!QuitOwnNick() || !EndScriptsOfLink())
        return;
    if (m_pSetting)
        m_pSetting->Connected = 0;
    if (m_bReconnectAllowed && m_pSetting && m_pSetting->EventSwitch.bCONNECTAutoReconnect) {
        m_bReconnecting = 1;
        if (!quitting)
            StartReconnectTimer();
    }
}

bool CVeloraView::EndScriptsOfLink()
{
    if (!m_pDoc)
        return true;
    // The next connect reads the script files again: what the scripts set must be in them. A
    // file that cannot be written shows a box, in which the frame may go.
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    m_pDoc->SaveScriptVariables();
    if (scope.IsGone())
        return false;
    if (CScriptTimerWnd* timers = m_pDoc->GetScriptTimerWnd())
        timers->RemoveAllTimers();
    return true;
}

BOOL CVeloraView::StartReconnectTimer()
{
    if (m_pSetting && m_pSetting->RotateServers)
        m_pSetting->NextServer();
    m_nReconnectTimer = GetEventTarget()->SetTimer(TIMER_RECONNECT, kReconnectDelayMs);
    if (m_nReconnectTimer) {
        if (m_pDoc)
            m_pDoc->SetConnectionState(DOCSTATE_RECONNECT_WAIT);
        return TRUE;
    }
    if (m_pDoc)
        m_pDoc->SetConnectionState(DOCSTATE_DISCONNECTED);
    PostMessage(WM_COMMAND, ID_CONNECT, 0);
    return FALSE;
}

void CVeloraView::StopReconnectTimer()
{
    if (!m_nReconnectTimer)
        return;
    GetEventTarget()->KillTimer(m_nReconnectTimer);
    m_nReconnectTimer = 0;
}

void CVeloraView::StopWatchdogTimer()
{
    if (!m_nWatchdogTimer)
        return;
    GetEventTarget()->KillTimer(m_nWatchdogTimer);
    m_nWatchdogTimer = 0;
}

BOOL CVeloraView::StartDocumentTimer(UINT nElapse)
{
    m_nDocumentTimer = GetEventTarget()->SetTimer(TIMER_DOCUMENT, nElapse);
    return m_nDocumentTimer != 0;
}

void CVeloraView::StopDocumentTimer()
{
    if (!m_nDocumentTimer)
        return;
    GetEventTarget()->KillTimer(m_nDocumentTimer);
    m_nDocumentTimer = 0;
}

void CVeloraView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 0)
        return;
    if (nIDEvent == m_nCloseTimer) {
        GetEventTarget()->KillTimer(m_nCloseTimer);
        m_nCloseTimer = 0;
        close();
    } else if (nIDEvent == m_nReconnectTimer) {
        StopReconnectTimer();
        OnConnect();
    } else if (nIDEvent == m_nDocumentTimer) {
        StopDocumentTimer();
        if (m_pDoc)
            m_pDoc->SendIson();
    } else if (nIDEvent == m_nFlashTimer) {
        FlashCaption();
    } else if (nIDEvent == m_nWatchdogTimer) {
        StopWatchdogTimer();
        if (!m_pDoc || m_pDoc->GetConnectionState() != DOCSTATE_CONNECTING)
            return;
        if (!QuitOwnNick())
            return;
        if (m_pSetting) {
            m_pSetting->Connected = 0;
            if (m_pSetting->EventSwitch.bCONNECTAutoReconnect)
                StartReconnectTimer();
        }
    }
}
