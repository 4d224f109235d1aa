// The frame's event hub: every event of the connection passes here on its way to the document,
// the DDE report items, the automation clients and the frame's own work.
#include <QMessageBox>
#include <QPointer>

#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "irc/ircparse.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/telephonyhost.h"
#include "ui/frame/veloraview.h"

namespace {


// The order is show command, left, top, right, bottom. The DDE text of a window item, built in
// ReportEvent, puts top before left, so the two layouts cannot share one helper.
std::vector<int> PlacementValues(const CWindowPlacement& wp)
{
    return {wp.showCmd, wp.left, wp.top, wp.right, wp.bottom};
}

} // namespace

// The event is offered in a fixed order: user details are stored first, then the code's own case
// runs, and the scripts' reports are dispatched last. A case that returns early, because the frame
// went, skips that dispatch as well. The result is 0 on each path.
LRESULT CVeloraView::OnIrcEvent(WPARAM wParam, LPARAM lParam)
{
    const int code = static_cast<int>(wParam);
    // Every code but the list rows, the DCC offer and the texts posts a CIrcEvent (or nothing).
    const bool isEventRecord = code != IRCEV_TEXT && code != IRCEV_IPHONE_CALL && code != IRCEV_EXECUTE &&
                               code != IRCEV_NETMEETING_CALL && code != IRCEV_LIST_ITEM && code != IRCEV_DCC_OFFER;
    // For the excluded codes lParam points at a string, a list row or a CDccWnd, so pEvent stays
    // null and StoreUserInfoFromEvent does nothing. A new code whose payload is not a CIrcEvent
    // must join the list above, or its data would be read as an event.
    auto* pEvent = isEventRecord ? reinterpret_cast<CIrcEvent*>(lParam) : nullptr;
    // JOIN is held back until its case has run the document's OnJoin. The other codes store their
    // details before their handler runs.
    if (code != IRCEV_JOIN)
        StoreUserInfoFromEvent(code, pEvent);

    // This raw pointer, and the report taken from it, hold only while the frame owns the document.
    // After a handler they may be used only once self has been tested; the end of the method reads
    // m_pDoc again instead.
    CVeloraDoc* doc = m_pDoc.get();
    CExternalReport* report = doc ? &doc->GetExternalReport() : nullptr;
    // Copied before any handler runs, so the reports that use it carry the name the event arrived
    // under, even if a handler switches the frame to another setting. ReportEvent and FireIrcEvent
    // ask for the name anew.
    const std::string setting = SettingName();
    // The document's handlers run script lines, and a line may run a dialog in which this
    // frame (and the document with it) goes: after each, nothing of it is touched once gone.
    // A pointer, not a scope: this runs for every line the server sends.
    const QPointer<CVeloraView> self(this);
    // False without a document. Testing it before publish saves building the texts of an item that
    // nobody follows.
    const auto advised = [&](int item) {
        return report && report->IsItemAdvised(ReportItemName(REPORT_KIND_IRC, item));
    };
    // The fields must be in the map before ReportEvent runs, since it takes only the item number
    // and reads them from there.
    const auto publish = [&](int item, CStringArray fields) {
        m_reportFields[item] = std::move(fields);
        ReportEvent(REPORT_KIND_IRC, item);
    };
    // A string only for the codes that post one. For the others the same pointer leads to a record
    // or a row and must not be read as text.
    const char* text = reinterpret_cast<const char*>(lParam);

    // Where a case has all the steps, they run in this order: the document's handler, the test of
    // self, the DDE item, then the automation event. A case that touches nothing of the frame
    // after its handler needs no test of its own, because the dispatch at the end makes one.
    switch (code) {
    case IRCEV_TEXT:
        if (doc && text)
            doc->AddConsoleLine(text);
        break;
    case IRCEV_NICK: {
        auto* e = static_cast<CIrcNickEvent*>(pEvent);
        if (doc)
            doc->OnNickChange(e, m_pSetting);
        if (!self)
            return 0;
        // Old nick first here, while FireIrcEvent puts the new nick first. Clients of the two
        // interfaces read different orders.
        if (e && advised(REPORT_EVENT_NICK))
            publish(REPORT_EVENT_NICK, {e->GetOldNick(), e->GetNewNick()});
        FireIrcEvent(code, e);
        break;
    }
    case IRCEV_JOIN: {
        auto* e = static_cast<CIrcJoinEvent*>(pEvent);
        if (doc)
            doc->OnJoin(e, m_pSetting);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_JOIN))
            publish(REPORT_EVENT_JOIN, {e->GetNick(), e->GetChannel()});
        FireIrcEvent(code, e);
        // The member exists now, so its address has a place.
        StoreUserInfoFromEvent(code, e);
        break;
    }
    // Messages have no DDE item and do not pass through FireIrcEvent. The automation clients get
    // them from a call of their own, with 1 for a notice and 0 for a private message.
    case IRCEV_PRIVMSG:
    case IRCEV_NOTICE: {
        auto* e = static_cast<CIrcMessageEvent*>(pEvent);
        if (doc)
            doc->OnMessage(e, m_pSetting);
        if (!self)
            return 0;
        if (e && report)
            report->FireMessageEvent(setting, e->GetTarget(), e->GetNick(), e->GetUserHost(),
                                     code == IRCEV_NOTICE ? 1 : 0, e->GetText());
        break;
    }
    case IRCEV_TOPIC: {
        auto* e = static_cast<CIrcTopicEvent*>(pEvent);
        if (doc)
            doc->OnTopic(e);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_TOPIC))
            publish(REPORT_EVENT_TOPIC, {e->GetNick(), e->GetChannel(), e->GetTopic()});
        FireIrcEvent(code, e);
        break;
    }
    case IRCEV_NAMES:
        if (doc)
            doc->OnNames(static_cast<CIrcNamesEvent*>(pEvent), m_pSetting);
        if (!self)
            return 0;
        FireIrcEvent(code, pEvent);
        break;
    case IRCEV_PART: {
        auto* e = static_cast<CIrcPartEvent*>(pEvent);
        if (doc)
            doc->OnPart(e, m_pSetting);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_PART))
            publish(REPORT_EVENT_PART, {e->GetNick(), e->GetChannel()});
        FireIrcEvent(code, e);
        break;
    }
    case IRCEV_QUIT: {
        auto* e = static_cast<CIrcQuitEvent*>(pEvent);
        if (doc)
            doc->OnQuit(e, m_pSetting);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_QUIT))
            publish(REPORT_EVENT_QUIT, {e->GetNick(), e->GetMessage()});
        FireIrcEvent(code, e);
        break;
    }
    case IRCEV_MODE: {
        auto* e = static_cast<CIrcModeEvent*>(pEvent);
        if (doc)
            doc->OnMode(e);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_MODE))
            publish(REPORT_EVENT_MODE, {e->GetNick(), e->GetTarget(), e->GetModeText()});
        FireIrcEvent(code, e);
        break;
    }
    // The flag is cleared before the document's handler, so it is already set when that handler
    // runs. OnConnectionClosed reads it when the link ends, and the next successful OnConnected
    // sets it again.
    case IRCEV_ERROR: {
        auto* e = static_cast<CIrcErrorEvent*>(pEvent);
        // Not registered, or banned: trying again would only repeat it.
        if (e && (e->GetCode() == 451 || e->GetCode() == 463))
            m_bReconnectAllowed = 0;
        if (doc)
            doc->OnServerError(e);
        break;
    }
    case IRCEV_KICK: {
        auto* e = static_cast<CIrcKickEvent*>(pEvent);
        if (doc)
            doc->OnKick(e, m_pSetting);
        if (!self)
            return 0;
        if (e && advised(REPORT_EVENT_KICK))
            publish(REPORT_EVENT_KICK, {e->GetNick(), e->GetChannel(), e->GetKickedNick(), e->GetComment()});
        FireIrcEvent(code, e);
        break;
    }
    // OnConnectionClosed may end with the frame gone and does not say so. Nothing here may use the
    // frame afterwards except through self, and the same holds for OnConnected.
    case IRCEV_DISCONNECTED:
        OnConnectionClosed();
        break;
    case IRCEV_DCC_OFFER:
        // The session owns the offer and keeps it after the dialog.
        if (auto* dcc = reinterpret_cast<CDccWnd*>(lParam))
            dcc->ShowReceiveDialog(m_pSetting ? m_pSetting->DCCReceiveDir : std::string());
        break;
    case IRCEV_REGISTERED:
        OnConnected();
        break;
    case IRCEV_INVITE:
        if (doc)
            doc->OnInvite(static_cast<CIrcInviteEvent*>(pEvent), m_pSetting);
        if (!self)
            return 0;
        FireIrcEvent(code, pEvent);
        break;
    case IRCEV_IPHONE_CALL:
    case IRCEV_IPHONE_OFFER:
    case IRCEV_NETMEETING_OFFER:
    case IRCEV_NETMEETING_CALL:
        // Only the two CALL codes bring a string. The two OFFER codes count as event records
        // above, so for them text points at a record, and OnTelephonyEvent must leave it unread.
        OnTelephonyEvent(code, text);
        break;
    case IRCEV_EXECUTE:
        if (doc && text)
            doc->ExecuteLine(text);
        break;
    case IRCEV_CONNECT_FAILED:
        OnConnectFailed();
        break;
    // An action goes through the same document handler as a message, but the automation clients
    // get it from FireIrcEvent and not from FireMessageEvent.
    case IRCEV_ACTION:
        if (doc)
            doc->OnMessage(static_cast<CIrcMessageEvent*>(pEvent), m_pSetting);
        if (!self)
            return 0;
        FireIrcEvent(code, pEvent);
        break;
    case IRCEV_ISON:
        if (doc)
            doc->OnIsonReply(static_cast<CIrcIsonEvent*>(pEvent), m_pSetting);
        if (!self)
            return 0;
        FireIrcEvent(code, pEvent);
        break;
    case IRCEV_WHOIS_USER:
    case IRCEV_WHO:
        // No handler of the document is called here: the real name and address were stored at the
        // top. What remains is the DDE item, which carries just the nick, and the automation
        // event.
        if (doc && pEvent) {
            const int item = code == IRCEV_WHOIS_USER ? REPORT_EVENT_WHOIS : REPORT_EVENT_WHO;
            if (advised(item))
                publish(item, {pEvent->GetNick()});
            FireIrcEvent(code, pEvent);
        }
        break;
    case IRCEV_CTCP:
    case IRCEV_CTCP_REPLY: {
        auto* e = static_cast<CIrcCtcpEvent*>(pEvent);
        if (doc) {
            if (code == IRCEV_CTCP)
                doc->OnCtcp(e);
            else
                doc->OnCtcpReply(e);
        }
        if (!self)
            return 0;
        // The kind is 0 for a request and 1 for a reply, in step with the private message and
        // notice values above.
        if (e && report)
            report->FireCtcpMessageEvent(setting, e->GetTarget(), e->GetNick(), e->GetUserHost(),
                                         code == IRCEV_CTCP ? 0 : 1, e->GetText());
        break;
    }
    case IRCEV_LIST_ITEM:
        OnListItem(lParam);
        break;
    case IRCEV_LIST_END:
        OnListEnd();
        break;
    case IRCEV_NUMERIC: {
        auto* e = static_cast<CIrcNumericEvent*>(pEvent);
        if (doc)
            doc->OnRaw(e);
        if (!self)
            return 0;
        if (e && report)
            report->FireNumericMessageEvent(setting, NumericValue(e->GetCommand()), e->GetParamText());
        break;
    }
    case IRCEV_REPLY_TEXT:
        if (doc)
            doc->ShowNumericInChannel(static_cast<CIrcReplyTextEvent*>(pEvent));
        break;
    case IRCEV_DCC_SEND_BEGIN:
        if (doc)
            doc->OnDccSendBegin(static_cast<CDccEventRecord*>(pEvent));
        break;
    case IRCEV_DCC_SEND_END:
        if (doc)
            doc->OnDccSendEnd(static_cast<CDccEventRecord*>(pEvent));
        break;
    case IRCEV_DCC_RECEIVE_BEGIN:
        if (doc)
            doc->OnDccReceiveBegin(static_cast<CDccEventRecord*>(pEvent));
        break;
    case IRCEV_DCC_RECEIVE_END:
        if (doc)
            doc->OnDccReceiveEnd(static_cast<CDccEventRecord*>(pEvent));
        break;
    // Codes without a case still count: IRCEV_WHOIS_SERVER, for one, has done its work in
    // StoreUserInfoFromEvent, and its script reports are dispatched below.
    default:
        break;
    }
    // The record itself goes with the message once this returns (the queue owns it).

    // The handlers above may have closed the frame and its document.
    if (self && m_pDoc)
        m_pDoc->GetExternalReport().DispatchScriptReports(code, setting);
    return 0;
}

// The two switches are independent. A WHOIS_USER or WHO event passes through both and can store a
// real name and an address, WHOIS_SERVER matters only to the first, and the message and channel
// events only to the second. Empty nicks and empty values are skipped.
void CVeloraView::StoreUserInfoFromEvent(int code, const CIrcEvent* pEvent)
{
    CVeloraDoc* doc = m_pDoc.get();
    if (!doc || !pEvent)
        return;
    // Gathers the results of both switches, so the views are refreshed at most once per event, and
    // not at all when nothing was stored.
    bool stored = false;
    const std::string& nick = pEvent->GetNick();
    switch (code) {
    case IRCEV_WHOIS_SERVER: {
        const auto* e = static_cast<const CIrcWhoisServerEvent*>(pEvent);
        if (!nick.empty() && !e->GetServer().empty())
            stored = doc->SetUserServerIfEmpty(nick, e->GetServer());
        break;
    }
    case IRCEV_WHOIS_USER:
    case IRCEV_WHO: {
        const std::string& realName = code == IRCEV_WHO ? static_cast<const CIrcWhoEvent*>(pEvent)->GetFullName()
                                                        : static_cast<const CIrcWhoisUserEvent*>(pEvent)->GetFullName();
        if (!nick.empty() && !realName.empty())
            stored = doc->SetUserRealNameIfEmpty(nick, realName);
        break;
    }
    default:
        break;
    }
    switch (code) {
    case IRCEV_JOIN:
    case IRCEV_PRIVMSG:
    case IRCEV_NOTICE:
    case IRCEV_TOPIC:
    case IRCEV_PART:
    case IRCEV_QUIT:
    case IRCEV_MODE:
    case IRCEV_KICK:
    case IRCEV_INVITE:
    case IRCEV_ACTION:
    case IRCEV_WHOIS_USER:
    case IRCEV_WHO:
        // The call stands to the left of the ||. The other way round, a real name stored just
        // before would short-circuit it and the address would be lost.
        if (!nick.empty() && !pEvent->GetUserHost().empty())
            stored = doc->SetUserAddressIfEmpty(nick, pEvent->GetUserHost()) || stored;
        break;
    default:
        break;
    }
    if (stored)
        doc->UpdateAllViews<VH_USER_INFO>(pEvent);
}

// Sends the values last kept for the item, so the caller must fill m_reportFields or
// m_reportPlacement first. It returns 1 whether or not anything was sent, so the result does not
// tell success.
LRESULT CVeloraView::ReportEvent(int kind, int item)
{
    CExternalReport* report = m_pDoc ? &m_pDoc->GetExternalReport() : nullptr;
    if (!report)
        return 1;
    const char* name = ReportItemName(kind, item);
    if (!name)
        return 1;
    // Fields are joined with commas and not quoted. A JOIN of bob to #c under the setting Home
    // gives "Home,", the item's name, then ",bob,#c". Topics, quit messages and kick comments may
    // hold commas themselves, which is why the callers put them last.
    if (kind == REPORT_KIND_IRC) {
        std::string text = SettingName() + "," + name;
        for (const std::string& field : m_reportFields[item])
            text += "," + field;
        report->SetItemData(name, text);
    } else {
        // Unlike the IRC items, this text does not repeat the item's name. For the setting Home,
        // show command 1, left 10, top 20, right 810 and bottom 620 it reads
        // "Home,1,20,10,620,810".
        const CWindowPlacement& wp = m_reportPlacement[item];
        // Top before left and bottom before right, as the item has always been read.
        const std::string text =
            FormatText("%s,%d,%d,%d,%d,%d", {SettingName(), std::to_string(wp.showCmd), std::to_string(wp.top),
                                             std::to_string(wp.left), std::to_string(wp.bottom),
                                             std::to_string(wp.right)});
        report->SetItemData(name, text);
    }
    return 1;
}

void CVeloraView::ReportPlacementItem(int item)
{
    if (!m_pDoc || !m_pDoc->GetExternalReport().IsItemAdvised(ReportItemName(REPORT_KIND_WINDOW, item)))
        return;
    // Kept before the call because ReportEvent reads the placement from the map, not from the
    // window.
    m_reportPlacement[item] = GetWindowPlacement();
    ReportEvent(REPORT_KIND_WINDOW, item);
}

// The automation side of a window change. The placement is read at this moment and not kept,
// independently of the DDE items of ReportPlacementItem.
void CVeloraView::FireWindowEvent(const char* word)
{
    if (m_pDoc && m_pDoc->GetExternalReport().IsEventWanted(6))
        m_pDoc->GetExternalReport().FireVeloraEvent(SettingName(), word, PlacementValues(GetWindowPlacement()));
}

// Builds one line of text, with its parts separated by single spaces, and sends it with the
// event's code. It tests its own conditions, so callers may pass a null event or call it when no
// client listens.
void CVeloraView::FireIrcEvent(int code, const CIrcEvent* pEvent)
{
    if (!pEvent || !m_pDoc || !m_pDoc->GetExternalReport().IsEventWanted(3))
        return;
    // The common start, which ends in a space so that add can append directly. NICK and NAMES
    // replace the whole line instead; a code without a case sends just this start.
    std::string line = pEvent->GetNick() + " " + pEvent->GetUserHost() + " ";
    // Puts a space between parts, not before the first. A kick of bob from #c by op with the
    // comment bye gives "op", op's user and host, then "#c bob bye". An empty last part still
    // leaves its separating space.
    const auto add = [&line](std::initializer_list<std::string> parts) {
        bool first = true;
        for (const std::string& p : parts) {
            if (!first)
                line += " ";
            line += p;
            first = false;
        }
    };
    switch (code) {
    case IRCEV_NICK: {
        const auto* e = static_cast<const CIrcNickEvent*>(pEvent);
        line = e->GetNewNick() + " " + e->GetOldNick();
        break;
    }
    case IRCEV_JOIN:
        add({static_cast<const CIrcJoinEvent*>(pEvent)->GetChannel()});
        break;
    case IRCEV_TOPIC: {
        const auto* e = static_cast<const CIrcTopicEvent*>(pEvent);
        add({e->GetChannel(), e->GetTopic()});
        break;
    }
    case IRCEV_NAMES: {
        const auto* e = static_cast<const CIrcNamesEvent*>(pEvent);
        line = e->GetChannel() + " " + e->GetNames();
        break;
    }
    case IRCEV_PART: {
        const auto* e = static_cast<const CIrcPartEvent*>(pEvent);
        add({e->GetChannel(), e->GetComment()});
        break;
    }
    case IRCEV_QUIT:
        add({static_cast<const CIrcQuitEvent*>(pEvent)->GetMessage()});
        break;
    case IRCEV_MODE: {
        const auto* e = static_cast<const CIrcModeEvent*>(pEvent);
        add({e->GetTarget(), e->GetModeText()});
        break;
    }
    case IRCEV_KICK: {
        const auto* e = static_cast<const CIrcKickEvent*>(pEvent);
        add({e->GetChannel(), e->GetKickedNick(), e->GetComment()});
        break;
    }
    case IRCEV_INVITE:
        add({static_cast<const CIrcInviteEvent*>(pEvent)->GetChannel()});
        break;
    case IRCEV_ACTION: {
        const auto* e = static_cast<const CIrcActionEvent*>(pEvent);
        add({e->GetTarget(), e->GetText()});
        break;
    }
    case IRCEV_ISON:
        add({static_cast<const CIrcIsonEvent*>(pEvent)->GetReplyText()});
        break;
    case IRCEV_WHOIS_USER:
        add({static_cast<const CIrcWhoisUserEvent*>(pEvent)->GetFullName()});
        break;
    case IRCEV_WHO:
        add({static_cast<const CIrcWhoEvent*>(pEvent)->GetFullName()});
        break;
    default:
        break;
    }
    m_pDoc->GetExternalReport().FireIrcEvent(SettingName(), code, line);
}

// Gives the dialog emptied for a new list, or null when it could not be created; a later call then
// tries again.
CChannelListDlg* CVeloraView::ResetChannelListDlg()
{
    // The QPointer turns null by itself when the dialog is destroyed elsewhere, so a new one is
    // made here and no dangling pointer is used.
    if (!m_pChannelListDlg) {
        auto* dlg = new CChannelListDlg;
        if (!dlg->Create()) {
            delete dlg;
            return nullptr;
        }
        // Not the frame's child: it is a window of its own, which the frame deletes.
        QRect r(QPoint(0, 0), dlg->size());
        // Done once, at creation; later lists do not move the window back. With a 400 by 300
        // dialog and the frame's centre at (600, 500), the top left corner becomes (401, 351), as
        // QRect halves 399 and 299 rounding down.
        r.moveCenter(frameGeometry().center());
        dlg->move(r.topLeft());
        m_pChannelListDlg = dlg;
    }
    // The document is handed over at each reset, not just at creation.
    m_pChannelListDlg->Reset(m_pDoc.get());
    return m_pChannelListDlg;
}

// m_bChannelListFresh is 1 while no list is running. The first row clears it, and OnListEnd or a
// new connection sets it again, so a list cut off by a lost link is not continued by the next one.
void CVeloraView::OnListItem(LPARAM lParam)
{
    const auto* row = reinterpret_cast<const CIrcStringArray*>(lParam);
    if (m_bChannelListFresh) {
        // A new list: the old rows go and the dialog stays hidden until its end.
        ResetChannelListDlg();
        // Cleared even when the dialog could not be made. The remaining rows are then dropped
        // without a new attempt for each, and OnListEnd tries once more.
        m_bChannelListFresh = 0;
    }
    if (row && m_pChannelListDlg)
        m_pChannelListDlg->AddReply(row->Strings());
}

void CVeloraView::OnListEnd()
{
    // A list without rows still shows, empty: the dialog is made for it when there is none.
    if (m_bChannelListFresh || !m_pChannelListDlg)
        ResetChannelListDlg();
    if (m_pChannelListDlg)
        m_pChannelListDlg->ShowList();
    // Set last, because the test above needs the old value to tell a list without rows from one
    // whose rows are already in the dialog.
    m_bChannelListFresh = 1;
}

// Does nothing without a host or its telephony part. The phone offer takes two steps, with the
// answer arriving later as a message to this window, while the conference offer is sent at once
// when the program starts.
void CVeloraView::OnTelephonyEvent(int code, const char* text)
{
    CTelephonyHost* phone = m_pHost ? m_pHost->GetTelephonyHost() : nullptr;
    if (!phone)
        return;
    // Without a setting both paths are empty strings, and the host is called all the same.
    const std::string phonePath = m_pSetting ? m_pSetting->IPhonePath : std::string();
    const std::string conferencePath = m_pSetting ? m_pSetting->NMeetingPath : std::string();
    switch (code) {
    case IRCEV_IPHONE_CALL:
        if (text)
            phone->CallInternetPhone(GetSafeHwnd(), phonePath, text);
        break;
    case IRCEV_IPHONE_OFFER:
        // The offer goes out when the answer comes (OnInternetPhoneNotify).
        phone->AskInternetPhonePeer(GetSafeHwnd(), phonePath);
        break;
    case IRCEV_NETMEETING_OFFER:
        // A program that did not start leaves the offer unsent.
        if (phone->StartConferenceForOffer(conferencePath) && m_pDoc)
            m_pDoc->OfferNetMeeting(std::string(), 1);
        break;
    case IRCEV_NETMEETING_CALL:
        if (text)
            phone->PlaceConferenceCall(text, conferencePath);
        break;
    default:
        break;
    }
}

// A notification with no text sends the offer straight away. One with text first asks the user,
// and only OK lets the offer go out.
LRESULT CVeloraView::OnInternetPhoneNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 200)
        return 0;
    const char* peer = reinterpret_cast<const char*>(lParam);
    // Copied, so that neither the test nor the box depends on the sender's buffer; a null pointer
    // becomes an empty text.
    const std::string busy = peer ? peer : "";
    if (!busy.empty()) {
        QMessageBox box(QMessageBox::Warning, SjisToQString(LoadString(IDS_WARNING)),
                        SjisToQString(FormatString(IDS_PHONE_BUSY, {busy})), QMessageBox::Ok | QMessageBox::Cancel,
                        this);
        // The offer is the session's that asked: nothing goes out once it, or the frame, went.
        CLoopScope scope;
        // The scope must watch before the box opens its nested loop. The session is watched
        // besides the frame, as a reconnect may replace it while the frame stays.
        WatchFrame(scope, nullptr);
        scope.Watch(kLoopSession, m_pDoc ? m_pDoc->GetSession() : nullptr);
        if (NestedLoop::ExecDialog(box).code != QMessageBox::Ok || scope.IsGone())
            return 0;
    }
    if (m_pDoc)
        m_pDoc->OfferIPhone(std::string(), 1);
    return 0;
}

LRESULT CVeloraView::OnActiveWindowEvent(WPARAM wParam, LPARAM)
{
    // The three accepted values fire the same event, so clients cannot tell them apart; other
    // values are ignored.
    if (wParam >= 1 && wParam <= 3)
        FireWindowEvent("ACTIVEWINDOW");
    return 0;
}

bool CVeloraView::IsSameServer(const std::string& host) const
{
    if (!m_pSetting)
        return false;
    // The whole names, trimmed, without regard to case: cutting at the first dot would make
    // every two names without a dot equal.
    const auto trimmed = [](const std::string& s) {
        // For a space, a tab, "ab" and a space, the first kept index is 2 and the last is 3, so 3
        // - 2 + 1 = 2 characters remain. Text of blanks alone gives an empty string.
        const std::size_t b = s.find_first_not_of(" \t");
        if (b == std::string::npos)
            return std::string();
        return s.substr(b, s.find_last_not_of(" \t") - b + 1);
    };
    const std::string a = trimmed(host);
    const std::string b = trimmed(m_pSetting->HostName);
    // An empty name never matches, not even a setting whose host is empty too. "IRC.example.net "
    // and "irc.example.net" do match.
    return !a.empty() && MbCompareNoCase(a, b) == 0;
}

// An exact comparison: unlike IsSameServer it neither trims nor ignores case. Without a setting no
// name matches, not even an empty one.
bool CVeloraView::HasSettingName(const std::string& name) const
{
    return m_pSetting && m_pSetting->Name == name;
}
