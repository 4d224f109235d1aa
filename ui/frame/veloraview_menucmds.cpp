// The frame's menu commands: the IRC command lines, the settings dialogs, the script commands
// and the help pages.
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPointer>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "res/version.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/dialogs/channelaliasdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/dialogs/keyworddlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/prefsheets.h"
#include "ui/frame/veloraview.h"
#include "ui/script/servicelistdlg.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"

namespace {

// What a command needs of the link and of the current window.
enum class ENeed {
    // No test at all: IsMenuCommandEnabled enables such a command even when there is no document
    // or current window.
    Always,
    Link,            // the session's link is up
    ModeChannel,     // a channel with modes (! # &)
    Channel,         // any channel (! # & + -)
    NotConsole,      // a window that is not the console
    Talk,            // neither the console nor a DCC chat
    ChannelDialog,   // the link, and a channel with modes whose name is longer than one character
};

// The commands that run one line of the string table.
struct LineCommand
{
    // The key FindLineCommand compares. The first matching row wins, so an ID belongs in the table
    // once.
    UINT nID;
    UINT nStringID; // 0: the line is written here
    // Read by IsMenuCommandEnabled alone. OnMenuCommand runs the line without testing it again, so
    // the need greys the menu item but does not guard the command.
    ENeed need;
};
// A command listed here is found before the switches in IsMenuCommandEnabled and OnMenuCommand are
// reached, so a case added there for the same ID would never run. A new plain command line needs
// just a row; one that needs work around the line is also picked out in OnMenuCommand, as
// ID_JOIN_CHANNEL is.
constexpr LineCommand kLineCommands[] = {
    {ID_JOIN_CHANNEL, IDS_LINE_JOIN, ENeed::Link},
    {ID_PART_CHANNEL, IDS_LINE_PART, ENeed::Link},
    {ID_MODE_HERE, IDS_LINE_MODE, ENeed::ModeChannel},
    {ID_TOPIC_HERE, IDS_LINE_TOPIC, ENeed::ModeChannel},
    {ID_PART_HERE, IDS_LINE_PART_HERE, ENeed::NotConsole},
    {ID_INVITE_HERE, IDS_LINE_INVITE, ENeed::Channel},
    {ID_TALK_PRIVATE, IDS_LINE_TALK, ENeed::Link},
    {ID_CHANGE_NICK, IDS_LINE_NICK, ENeed::Link},
    {ID_CHANNEL_LIST, IDS_LIST_COMMAND, ENeed::Link},
    {ID_KICK_HERE, IDS_LINE_KICK, ENeed::Channel},
    {ID_WHOIS, IDS_LINE_WHOIS, ENeed::Link},
    {ID_QUIT_IRC, IDS_LINE_QUIT, ENeed::Link},
    {ID_SET_AWAY, IDS_LINE_AWAY, ENeed::Link},
    {ID_CLEAR_AWAY, IDS_LINE_BACK, ENeed::Link},
    {ID_ACTION_HERE, IDS_LINE_ACTION, ENeed::Talk},
    {ID_IGNORE_NICK, IDS_LINE_IGNORE, ENeed::Always},
    {ID_CTCP_VERSION, IDS_LINE_VERSION, ENeed::Link},
    {ID_CTCP_PING, IDS_LINE_PING, ENeed::Link},
    {ID_DCC_IPHONE, IDS_LINE_IPHONE, ENeed::Link},
    {ID_CTCP_USERINFO, IDS_LINE_USERINFO, ENeed::Link},
    {ID_CTCP_CLIENTINFO, IDS_LINE_CLIENTINFO, ENeed::Link},
    {ID_CTCP_TIME, IDS_LINE_TIME, ENeed::Link},
    {ID_CTCP_OTHER, IDS_LINE_CTCP, ENeed::Link},
    {ID_CHANNEL_DIALOG, 0, ENeed::ChannelDialog},
    {ID_DCC_NETMEETING, IDS_LINE_NETMEETING, ENeed::Link},
};
// The line RunMenuCommandLine runs for string ID 0, which is what the ID_CHANNEL_DIALOG row holds.
constexpr const char kChannelDialogLine[] = "/channel";

// Linear search of the table. A null result is no error: it tells the callers that the command is
// not a line command and that they must look further.
const LineCommand* FindLineCommand(UINT nID)
{
    for (const LineCommand& c : kLineCommands)
        if (c.nID == nID)
            return &c;
    return nullptr;
}

// The commands that need the frame's setting to be one of the list.
constexpr UINT kNeedSetting[] = {
    ID_GENERAL_SETTINGS,        ID_POPUP_SETTINGS,    ID_KEYWORD_SETTINGS,
    ID_CHOOSE_FONT,             ID_CHANNEL_ALIAS_SETTINGS, ID_EVENT_SWITCH_SETTINGS,
    ID_SCRIPT_SETTINGS,         ID_IRC_SETTINGS,      ID_CHANNEL_NUMBER_SETTINGS,
    ID_ADVANCED_SETTINGS,       ID_SCRIPT_DETAIL_SETTINGS, ID_DISPLAY_SETTINGS,
};

// The ui/ dialogs of the settings commands, run as the sheets are.
class CKeywordSheet : public CPrefSheet
{
public:
    // The dialog is a member rather than a local of DoModal because its fields must outlive the
    // modal run: StoreInto reads them afterwards, and more than once when the sheet is applied to
    // several settings.
    explicit CKeywordSheet(QWidget* parent) : m_dlg(1, parent) {}
    void LoadFrom(const CSetting& setting) override { m_dlg.LoadSettings(&setting); }
    int DoModal(const std::string& title) override
    {
        // The caption goes into the dialog before it runs, since DoModal takes no title of its
        // own.
        m_dlg.m_strCaption = title;
        return m_dlg.DoModal();
    }
    void StoreInto(CSetting& setting) const override { m_dlg.SaveSettings(&setting); }

private:
    CKeywordDlg m_dlg;
};

// Same adapter as CKeywordSheet, for the alias dialog: RunSettingsSheet can then drive it through
// LoadFrom, DoModal and StoreInto without knowing its type.
class CChannelAliasSheet : public CPrefSheet
{
public:
    explicit CChannelAliasSheet(QWidget* parent) : m_dlg(parent) {}
    void LoadFrom(const CSetting& setting) override { m_dlg.LoadSettings(&setting); }
    int DoModal(const std::string& title) override
    {
        m_dlg.m_strCaption = title;
        return m_dlg.DoModal();
    }
    void StoreInto(CSetting& setting) const override { m_dlg.SaveSettings(&setting); }

private:
    CChannelAliasDlg m_dlg;
};

// The pair of the channel's network name (IRC case mapping): its index, or -1.
int FindAliasPair(const CSetting& s, const std::string& channel, std::string& alias)
{
    int i = 0;
    // The network names and the aliases are two lists paired by position, so both iterators
    // advance together. With networks {#a, #b} and aliases {x, y}, looking for #B gives index 1
    // and alias y.
    auto host = s.HostChannel.begin();
    for (auto net = s.NetworkChannel.begin(); net != s.NetworkChannel.end(); ++net, ++i) {
        // The alias list may be shorter than the network list. A name found past its end still
        // returns its index, with an empty alias, and the iterator is not moved beyond the end.
        const bool hasHost = host != s.HostChannel.end();
        if (IrcCompareNoCase(*net, channel) == 0) {
            alias = hasHost ? *host : std::string();
            return i;
        }
        if (hasHost)
            ++host;
    }
    // Not found: alias keeps whatever the caller passed in, so callers hand over an empty string.
    return -1;
}
} // namespace

bool CVeloraView::OnUpdateNeedConnection() const
{
    return m_pDoc && m_pDoc->IsOnline();
}

// Being non-null is not enough: the setting must still be a member of the setting list, so a
// command is greyed when the frame's setting has left that list.
bool CVeloraView::OnUpdateNeedSetting() const
{
    return IsSettingInList(m_pSetting);
}

// May return null, either because the view has no host or because the host has no sheet host, so
// callers test the result before use.
CPrefSheetHost* CVeloraView::GetPrefSheetHost() const
{
    return m_pHost ? m_pHost->GetPrefSheetHost() : nullptr;
}

// The return value says whether this code knows the command; the answer itself goes into enabled.
// For an unknown ID it returns false and leaves enabled untouched, so a caller must look at the
// return value first. The lookup goes from the line table to the setting list and then to the
// switch.
bool CVeloraView::IsMenuCommandEnabled(UINT nID, bool& enabled) const
{
    const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
    // Both flags imply a non-null pChannel, which is why the cases below may dereference it after
    // testing window. The channel flag is the narrower one: a private talk sets window but not
    // channel.
    const bool window = pChannel && !pChannel->IsConsole();
    const bool channel = window && pChannel->IsChannelName();
    if (const LineCommand* c = FindLineCommand(nID)) {
        switch (c->need) {
        case ENeed::Always:
            enabled = true;
            break;
        case ENeed::Link:
            enabled = OnUpdateNeedConnection();
            break;
        case ENeed::ModeChannel:
            // HasModes is narrower than IsChannelName: a + channel passes ENeed::Channel but not
            // this test.
            enabled = window && pChannel->HasModes();
            break;
        case ENeed::Channel:
            enabled = channel;
            break;
        case ENeed::NotConsole:
            enabled = window;
            break;
        case ENeed::Talk:
            enabled = window && !pChannel->IsDccChat();
            break;
        case ENeed::ChannelDialog:
            // The name must have something after its prefix character: "#" alone has size 1 and is
            // refused, "#a" has size 2 and passes.
            enabled = OnUpdateNeedConnection() && window && pChannel->HasModes() && pChannel->GetName().size() > 1;
            break;
        }
        return true;
    }
    for (UINT id : kNeedSetting)
        if (id == nID) {
            enabled = OnUpdateNeedSetting();
            return true;
        }
    switch (nID) {
    case ID_UPDATE_NAMES:
    case ID_SET_CHANNEL_ALIAS:
        enabled = channel;
        return true;
    case ID_AUTO_OPEN_URL:
        enabled = m_pDoc != nullptr;
        return true;
    case ID_RESERVE_CHANNEL_NUMBER:
        // Tests pChannel rather than window, so the console does not disable this command.
        enabled = m_pDoc && pChannel && m_pSetting;
        return true;
    case ID_IGNORE_LIST:
    case ID_INSTALL_SCRIPT:
    case ID_OPEN_HOME_PAGE:
    case ID_OPEN_MANUAL:
    case ID_SEND_MAIL:
        enabled = true;
        return true;
    default:
        return false;
    }
}

// Same contract as IsMenuCommandEnabled: false means that the command has no check mark handled
// here, and checked is then left alone.
bool CVeloraView::IsMenuCommandChecked(UINT nID, bool& checked) const
{
    switch (nID) {
    case ID_AUTO_OPEN_URL:
        checked = m_pSetting && m_pSetting->IsAutoOpen;
        return true;
    case ID_RESERVE_CHANNEL_NUMBER: {
        const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
        // Slots count from 1, so a result above 0 means that the current channel's name holds a
        // number.
        checked = pChannel && m_pSetting && m_pSetting->FindRegisteredChannel(pChannel->GetName()) > 0;
        return true;
    }
    default:
        return false;
    }
}

// An empty string means that the command's text does not depend on the current window. Just the
// part command changes its wording, between leaving a channel and closing a talk; with no current
// window it takes the talk wording.
std::string CVeloraView::GetMenuCommandText(UINT nID) const
{
    if (nID != ID_PART_HERE)
        return {};
    const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
    return LoadString(pChannel && pChannel->IsChannelName() ? IDS_PART_CHANNEL_HERE : IDS_PART_TALK_HERE);
}

// Returns FALSE for an ID that is not handled here, so the caller can offer it elsewhere. TRUE
// means that the command was recognised, not that it did anything: many handlers return quietly
// when the document or the setting is absent.
BOOL CVeloraView::OnMenuCommand(UINT nID)
{
    if (const LineCommand* c = FindLineCommand(nID)) {
        // These two have rows in the table, which gives them their enabled state, but run through
        // handlers of their own. Joining must pass on the invited channel and then forget it,
        // which RunMenuCommandLine does not do.
        if (nID == ID_JOIN_CHANNEL)
            OnJoinChannel();
        else if (nID == ID_CHANNEL_LIST)
            OnShowChannelList();
        else
            RunMenuCommandLine(c->nStringID);
        return TRUE;
    }
    switch (nID) {
    case ID_UPDATE_NAMES:
        OnUpdateNames();
        break;
    case ID_OPEN_HOME_PAGE:
        OnOpenHomePage();
        break;
    case ID_OPEN_MANUAL:
        OnOpenManual();
        break;
    case ID_SEND_MAIL:
        OnSendMail();
        break;
    case ID_GENERAL_SETTINGS:
        OnGeneralSettings();
        break;
    case ID_POPUP_SETTINGS:
        OnPopupSettings();
        break;
    case ID_KEYWORD_SETTINGS:
        OnKeywordSettings();
        break;
    case ID_CHANNEL_ALIAS_SETTINGS:
        OnChannelAliasSettings();
        break;
    case ID_IGNORE_LIST:
        OnIgnoreList();
        break;
    case ID_EVENT_SWITCH_SETTINGS:
        OnEventSwitchSettings();
        break;
    case ID_IRC_SETTINGS:
        OnIrcSettings();
        break;
    case ID_DISPLAY_SETTINGS:
        OnDisplaySettings();
        break;
    case ID_ADVANCED_SETTINGS:
        OnAdvancedSettings();
        break;
    case ID_SCRIPT_SETTINGS:
        OnScriptSettings();
        break;
    case ID_SCRIPT_DETAIL_SETTINGS:
        OnScriptDetailSettings();
        break;
    case ID_INSTALL_SCRIPT:
        OnInstallScript();
        break;
    case ID_CHOOSE_FONT:
        OnChooseFont();
        break;
    case ID_AUTO_OPEN_URL:
        OnToggleAutoOpenUrl();
        break;
    case ID_SET_CHANNEL_ALIAS:
        OnSetChannelAlias();
        break;
    case ID_CHANNEL_NUMBER_SETTINGS:
        OnChannelNumberSettings();
        break;
    case ID_RESERVE_CHANNEL_NUMBER:
        OnReserveChannelNumber();
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// IRC commands.

void CVeloraView::RunMenuCommandLine(UINT nStringID)
{
    if (!m_pDoc)
        return;
    m_pDoc->ExecuteLine(nStringID ? LoadString(nStringID) : std::string(kChannelDialogLine));
}

void CVeloraView::OnJoinChannel()
{
    if (!m_pDoc)
        return;
    // The last INVITE's channel is proposed once.
    const CStringArray args{m_pDoc->GetInvitedChannel()};
    // Running the line may destroy this view. The guarded pointer becomes null in that case, and
    // it is tested before m_pDoc below because reading a member of a destroyed view is undefined.
    QPointer<CVeloraView> self(this);
    m_pDoc->ExecuteLineEx(LoadString(IDS_LINE_JOIN), args);
    // Forgotten after the line has run, so the next join command does not propose the same
    // invitation again.
    if (self && m_pDoc)
        m_pDoc->ForgetInvitedChannel();
}

void CVeloraView::OnShowChannelList()
{
    // Always asked anew: the dialog shows itself again at the end of the reply.
    RunMenuCommandLine(IDS_LIST_COMMAND);
}

void CVeloraView::OnUpdateNames()
{
    const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
    // A non-null pChannel also proves that m_pDoc is set, so the call below needs no test of its
    // own.
    if (pChannel && !pChannel->IsConsole() && pChannel->IsChannelName())
        m_pDoc->SendNames(pChannel->GetName());
}

void CVeloraView::OnOpenHomePage()
{
    // Goes through the document's command line, so without a document nothing opens. OnSendMail
    // calls OpenUrl directly and does not depend on one.
    if (m_pDoc)
        m_pDoc->ExecuteLine(std::string("/openurl ") + VELORA_HOME_PAGE);
}

void CVeloraView::OnOpenManual()
{
    if (m_pDoc)
        m_pDoc->ExecuteLine(std::string("/openurl ") + VELORA_MANUAL_PAGE);
}

void CVeloraView::OnSendMail()
{
    OpenUrl(std::string("mailto:") + VELORA_SUPPORT_MAIL);
}

// Preference sheets and settings dialogs.

namespace {

// The script list is the frame's own dialog, shaped as the sheets are.
class CServiceListSheet : public CPrefSheet
{
public:
    CServiceListSheet(CVeloraDoc* pDoc, QWidget* parent) : m_dlg(pDoc, parent) {}
    // Files and states are copied as a pair and belong together by position; StoreInto writes both
    // back for the same reason.
    void LoadFrom(const CSetting& setting) override
    {
        m_dlg.m_files = setting.ServiceFiles;
        m_dlg.m_states = setting.ActiveServices;
    }
    // The title is ignored, so callers pass an empty string for this sheet.
    int DoModal(const std::string&) override { return m_dlg.DoModal(); }
    void StoreInto(CSetting& setting) const override
    {
        setting.ServiceFiles = m_dlg.m_files;
        setting.ActiveServices = m_dlg.m_states;
    }

private:
    CServiceListDlg m_dlg;
};

} // namespace

// Asks the sheet host first. If it gives none, the script list falls back to the dialog above,
// while another kind shows a message and yields null. The user has then already been told, so
// callers just return on null.
std::unique_ptr<CPrefSheet> CVeloraView::CreatePrefSheet(EPrefSheet kind)
{
    CPrefSheetHost* host = GetPrefSheetHost();
    std::unique_ptr<CPrefSheet> sheet = host ? host->CreateSheet(kind, this) : nullptr;
    if (!sheet && kind == EPrefSheet::ServiceList)
        return std::make_unique<CServiceListSheet>(m_pDoc.get(), this);
    if (!sheet)
        ShowDialogMessage(this, LoadString(IDS_SHEET_MISSING));
    return sheet;
}

void CVeloraView::SaveAllSettings()
{
    if (m_pHost)
        m_pHost->SaveAllSettings();
}

// The common path of most settings commands: load the sheet from the frame's setting, run it,
// store the result. A result other than IDCANCEL promises that the frame is still there and
// m_pSetting is the one the sheet was opened for, so callers may go on using their members.
// Writing to disk and refreshing the views are left to the caller.
int CVeloraView::RunSettingsSheet(CPrefSheet& sheet, UINT nTitleID, EApplyAll applyAll)
{
    CSetting* pSetting = m_pSetting;
    if (!pSetting)
        return IDCANCEL;
    // With a title of General and a setting named Home the caption is "General - Home". Title ID 0
    // passes an empty string, for a dialog that titles itself.
    const std::string title = nTitleID ? LoadString(nTitleID) + " - " + pSetting->Name : std::string();
    sheet.LoadFrom(*pSetting);
    CLoopScope scope;
    // The watch must be set before DoModal. The nested event loop can close the frame or delete
    // the setting, and scope is a local that can still be asked afterwards, when the members no
    // longer can.
    WatchFrame(scope, pSetting);
    const int result = sheet.DoModal(title);
    // The frame or the setting may have gone, or the frame taken another setting, while the
    // sheet ran.
    if (scope.IsGone() || result == IDCANCEL || m_pSetting != pSetting)
        return IDCANCEL;
    // Set for plain OK and for apply-to-all alike, before the other settings are touched.
    pSetting->Changed = 1;
    sheet.StoreInto(*pSetting);
    if (result == IDC_APPLY_ALL) {
        const CSettingList* list = GetSettingList();
        CSetting* pDefault = m_pHost ? m_pHost->GetDefaultSetting() : nullptr;
        // The default setting is included just in WithDefault mode, and skipped when it is the
        // edited setting itself, which has been stored already. ListUnmarked leaves the default as
        // it was.
        if (applyAll == EApplyAll::WithDefault && pDefault && pDefault != pSetting) {
            sheet.StoreInto(*pDefault);
            pDefault->Changed = 1;
        }
        if (list)
            for (CSetting* s : *list) {
                if (s == pSetting)
                    continue;
                // The same sheet contents go into the other listed settings, which is why
                // StoreInto is const and may be called repeatedly. With three listed settings and
                // the first one edited, the loop stores into the second and third.
                sheet.StoreInto(*s);
                if (applyAll == EApplyAll::WithDefault)
                    s->Changed = 1;
            }
    }
    return result;
}

void CVeloraView::OnGeneralSettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::General);
    if (!sheet)
        return;
    const int result = RunSettingsSheet(*sheet, IDS_TITLE_GENERAL);
    if (result == IDCANCEL)
        return;
    // m_pSetting now holds the path from the sheet, so the sheet host is given the new value
    // rather than the one from before the dialog.
    if (CPrefSheetHost* host = GetPrefSheetHost())
        host->SetInternetPhonePath(m_pSetting->IPhonePath);
    // Apply-to-all changed other settings too, so the hint goes to the documents through the host.
    // A plain OK changed one setting, and this frame's own document is enough.
    if (result == IDC_APPLY_ALL) {
        if (m_pHost)
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_GENERAL_SETTINGS>(m_pSetting));
    } else if (result == IDOK && m_pDoc) {
        m_pDoc->UpdateAllViews<VH_GENERAL_SETTINGS>(m_pSetting);
    }
    SaveAllSettings();
}

void CVeloraView::OnPopupSettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::Popup);
    if (sheet && RunSettingsSheet(*sheet, IDS_TITLE_POPUP) != IDCANCEL)
        SaveAllSettings();
}

void CVeloraView::OnKeywordSettings()
{
    if (!m_pSetting)
        return;
    CKeywordSheet sheet(this);
    if (RunSettingsSheet(sheet, IDS_TITLE_KEYWORD) != IDCANCEL)
        SaveAllSettings();
}

void CVeloraView::OnChannelAliasSettings()
{
    if (!m_pSetting)
        return;
    CChannelAliasSheet sheet(this);
    const int result = RunSettingsSheet(sheet, IDS_TITLE_CHANNEL_ALIAS);
    if (result == IDCANCEL)
        return;
    if (result == IDC_APPLY_ALL) {
        // A null hint argument names no single setting, as the aliases of several may have
        // changed.
        if (m_pHost)
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_CHANNEL_SET>(nullptr));
    } else if (result == IDOK && m_pDoc) {
        m_pDoc->UpdateAllViews<VH_CHANNEL_SET>(nullptr);
        // The title is rebuilt along with the views, so that it follows the new aliases.
        m_pDoc->UpdateTitle();
    }
    SaveAllSettings();
}

void CVeloraView::OnIgnoreList()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::IgnoreList);
    // The masks go into every listed setting, but only this one counts as changed.
    if (sheet && RunSettingsSheet(*sheet, IDS_TITLE_IGNORE_LIST, EApplyAll::ListUnmarked) != IDCANCEL)
        SaveAllSettings();
}

void CVeloraView::OnEventSwitchSettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::EventSwitch);
    if (!sheet)
        return;
    const int result = RunSettingsSheet(*sheet, IDS_TITLE_EVENT_SWITCH);
    if (result == IDCANCEL)
        return;
    // These groups are written at once, whatever becomes of the list.
    m_pSetting->SaveEventSwitchGroups();
    // The title and the notify run again on OK and on apply-to-all; the full save below is done
    // just for apply-to-all.
    if (m_pDoc) {
        m_pDoc->UpdateTitle();
        m_pDoc->RestartNotify();
    }
    if (result == IDC_APPLY_ALL)
        SaveAllSettings();
}

void CVeloraView::OnIrcSettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::Irc);
    // The dialog titles itself and has no apply-to-all.
    if (sheet && RunSettingsSheet(*sheet, 0) != IDCANCEL)
        SaveAllSettings();
}

void CVeloraView::OnDisplaySettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::Display);
    if (!sheet)
        return;
    // The views put their column layout into the setting first, so the sheet shows it.
    if (m_pDoc)
        m_pDoc->UpdateAllViews<VH_SAVE_COLUMNS>(m_pSetting);
    const int result = RunSettingsSheet(*sheet, IDS_TITLE_DISPLAY);
    if (result == IDCANCEL)
        return;
    if (result == IDC_APPLY_ALL) {
        if (m_pHost) {
            // After apply-to-all the page mask is not consulted: the full set of display hints is
            // sent to the documents.
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_MEMBER_STYLE>(m_pSetting));
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_CHANNEL_STYLE>(m_pSetting));
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_WINDOW_LAYOUT>());
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_COLORS>(m_pSetting));
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_MEMBER_COLUMNS>());
            m_pHost->UpdateAllDocuments(CViewHint::Make<VH_CHANNEL_COLUMNS>());
        }
    } else if (result == IDOK && m_pDoc) {
        // A mask of the pages the user changed. If just kDisplayUserOptions is set, this document
        // gets the member style, window layout and colour hints, but no channel style and no
        // column hints. Layout and colours are sent whatever the mask says.
        const unsigned changed = sheet->GetChangedPages();
        if (changed & kDisplayUserOptions)
            m_pDoc->UpdateAllViews<VH_MEMBER_STYLE>(m_pSetting);
        if (changed & kDisplayChannelOptions)
            m_pDoc->UpdateAllViews<VH_CHANNEL_STYLE>(m_pSetting);
        m_pDoc->UpdateAllViews<VH_WINDOW_LAYOUT>();
        m_pDoc->UpdateAllViews<VH_COLORS>(m_pSetting);
        if (changed & kDisplayUserItems)
            m_pDoc->UpdateAllViews<VH_MEMBER_COLUMNS>();
        if (changed & kDisplayChannelItems)
            m_pDoc->UpdateAllViews<VH_CHANNEL_COLUMNS>();
    }
    SaveAllSettings();
}

void CVeloraView::OnAdvancedSettings()
{
    if (!m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::Detail);
    if (sheet && RunSettingsSheet(*sheet, IDS_TITLE_DETAIL) != IDCANCEL)
        SaveAllSettings();
}

// Script commands.

void CVeloraView::OnScriptSettings()
{
    if (!m_pDoc || !m_pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::ServiceList);
    if (!sheet)
        return;
    m_pConnectDoc = m_pDoc.get();
    CSetting* pSetting = m_pSetting;
    sheet->LoadFrom(*pSetting);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    const int result = sheet->DoModal(std::string());
    if (scope.IsGone() || result != IDOK || m_pSetting != pSetting || !m_pDoc)
        return;
    sheet->StoreInto(*pSetting);
    // The scripts' load handlers may run dialogs: the finished one must not be left to the
    // frame's children meanwhile.
    sheet.reset();
    // The list, its states and order are the user's work: on disk now, not only at a clean exit.
    pSetting->Changed = 1;
    SaveAllSettings();
    // The same scope still watches during the save, so a frame that went meanwhile is noticed
    // before m_pDoc is touched.
    if (scope.IsGone())
        return;
    m_pDoc->ReloadScripts();
}

// Edits the list of a setting chosen by the caller, which need not be the frame's own; that is why
// m_pSetting is not compared here. It returns true when the setting was changed. Saving and
// reloading the scripts are left to the caller.
bool CVeloraView::EditScriptList(CSetting* pSetting)
{
    if (!pSetting)
        return false;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::ServiceList);
    if (!sheet)
        return false;
    sheet->LoadFrom(*pSetting);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    if (sheet->DoModal(std::string()) != IDOK || scope.IsGone())
        return false;
    // The result goes into a scratch setting first, so a list whose files and states differ in
    // number is rejected without touching the real one. Three files with two states, for example,
    // return false.
    CSetting edited;
    sheet->StoreInto(edited);
    if (edited.ServiceFiles.size() != edited.ActiveServices.size())
        return false;
    pSetting->ServiceFiles = edited.ServiceFiles;
    pSetting->ActiveServices = edited.ActiveServices;
    pSetting->Changed = 1;
    return true;
}

// Works on the frame's own setting, so after the dialog m_pSetting must still be the one that was
// loaded.
void CVeloraView::OnScriptDetailSettings()
{
    CSetting* pSetting = m_pSetting;
    if (!pSetting)
        return;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::ScriptDetail);
    if (!sheet)
        return;
    sheet->LoadFrom(*pSetting);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    if (sheet->DoModal(LoadString(IDS_TITLE_SCRIPT_DETAIL) + " - " + pSetting->Name) == IDOK && !scope.IsGone() &&
        m_pSetting == pSetting)
        sheet->StoreInto(*pSetting);
}

// Returns 1 on each path, cancel included, so the result does not tell whether anything was
// stored.
int CVeloraView::EditScriptDetail(CSetting* pSetting)
{
    if (!pSetting)
        return 1;
    std::unique_ptr<CPrefSheet> sheet = CreatePrefSheet(EPrefSheet::ScriptDetail);
    if (!sheet)
        return 1;
    sheet->LoadFrom(*pSetting);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    if (sheet->DoModal(LoadString(IDS_TITLE_SCRIPT_DETAIL)) == IDOK && !scope.IsGone())
        sheet->StoreInto(*pSetting);
    return 1;
}

namespace {
// The script-set file to install; empty when the dialog was cancelled.
std::string AskScriptSetFile(QWidget* parent)
{
    // Lives on the stack and is the parent's child for the time it runs. Qt's own dialog is used
    // rather than the platform's, so it runs inside NestedLoop like the others.
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setDefaultSuffix(QStringLiteral("vsl"));
    dlg.setNameFilters({QStringLiteral("Velora Script List(*.vsl) (*.vsl)"),
                        QStringLiteral("Velora Preference(*.vel) (*.vel)")});
    dlg.selectFile(QStringLiteral("*.vsl"));
    // An accepted dialog with no selected file is treated like a cancelled one, which also keeps
    // front() below from reading an empty list.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    // The path leaves as a Shift-JIS string, not as a QString.
    return QStringToSjis(dlg.selectedFiles().front());
}
} // namespace

void CVeloraView::OnInstallScript()
{
    CSetting* pSetting = m_pSetting;
    if (!pSetting)
        return;
    // Set before the file dialog opens, since that dialog runs an event loop in which the frame or
    // the setting can go.
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    const std::string path = AskScriptSetFile(this);
    if (path.empty() || scope.IsGone() || m_pSetting != pSetting)
        return;
    if (CPrefSheetHost* host = GetPrefSheetHost())
        host->StartScriptInstall(path, pSetting, m_pDoc.get());
}

// For a setting given by the caller, so there is no comparison with m_pSetting, and the
// installation starts with a null document instead of the frame's own.
void CVeloraView::InstallScriptFor(CSetting* pSetting)
{
    if (!pSetting)
        return;
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    const std::string path = AskScriptSetFile(this);
    if (path.empty() || scope.IsGone())
        return;
    if (CPrefSheetHost* host = GetPrefSheetHost())
        host->StartScriptInstall(path, pSetting, nullptr);
}

// Font, auto-open, the current channel's alias and number.

void CVeloraView::OnChooseFont()
{
    CSetting* pSetting = m_pSetting;
    if (!pSetting)
        return;
    // The dialog opens with the font now in use in the input line, or with the application's font
    // when there is no command view or input line.
    const CCmdEdit* edit = m_pCmdView ? m_pCmdView->GetInputEdit() : nullptr;
    const QFont initial = edit ? edit->font() : QApplication::font();
    QFontDialog dlg(initial, this);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    const bool ok = NestedLoop::ExecDialog(dlg).code == QDialog::Accepted;
    LOGFONT lf;
    // The conversion comes last on purpose: it runs just when the choice was accepted and the
    // frame and setting are unchanged. If it fails, the setting keeps its old font, and lf is
    // never read unfilled.
    if (!ok || scope.IsGone() || m_pSetting != pSetting || !LogFontFromFont(dlg.selectedFont(), lf))
        return;
    pSetting->Changed = 1;
    pSetting->Font = lf;
    // The new font must be in the setting before it is applied; the save follows.
    ApplyFont();
    SaveAllSettings();
}

void CVeloraView::OnToggleAutoOpenUrl()
{
    // Any nonzero value turns into 0 and 0 into 1, so the field ends up as 0 or 1.
    if (m_pDoc && m_pSetting)
        m_pSetting->IsAutoOpen = m_pSetting->IsAutoOpen ? 0 : 1;
}

void CVeloraView::OnSetChannelAlias()
{
    CSetting* pSetting = m_pSetting;
    const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
    if (!pSetting || !pChannel || pChannel->IsConsole() || !pChannel->IsChannelName())
        return;
    // The window may go while the box is open: its name is kept.
    const std::string channel = pChannel->GetName();
    std::string alias;
    // This first lookup supplies the alias shown in the box; the index is looked up again once the
    // box has closed.
    int pos = FindAliasPair(*pSetting, channel, alias);
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    // Asks until the alias is usable. An empty answer or one already taken brings the box back,
    // and cancelling leaves without a change. A rejected alias stays in the variable, so the next
    // box shows it for correction.
    for (;;) {
        {
            // Gone before the next question: a finished box is the frame's child again.
            CInputBoxDlg dlg(this);
            dlg.m_strPrompt = FormatText(LoadString(IDS_ALIAS_PROMPT), {channel});
            dlg.m_strText = alias;
            if (dlg.DoModal() != IDOK || scope.IsGone() || m_pSetting != pSetting)
                return;
            alias = dlg.m_strText;
        }
        if (alias.empty())
            continue;
        // The pairs may have changed while the box was open.
        std::string current;
        pos = FindAliasPair(*pSetting, channel, current);
        bool used = false;
        int i = 0;
        for (const std::string& other : pSetting->HostChannel) {
            // The channel's own entry is skipped, so keeping its present alias is no clash. With
            // aliases {x, y} and pos 1, y is accepted and X is refused because the comparison
            // ignores case. A new channel has pos -1, which matches no index, so it is compared
            // with each alias.
            if (i++ != pos && MbCompareNoCase(other, alias) == 0)
                used = true;
        }
        if (!used)
            break;
        ShowDialogMessage(this, LoadString(IDS_ALIAS_IN_USE));
        if (scope.IsGone() || m_pSetting != pSetting)
            return;
    }
    // The auto-join list keeps naming the same network channels under the new alias.
    std::string autoJoin = pSetting->AutoJoinChannel;
    // The list is turned into network names while the old pairs are still in place, and back into
    // aliases after the change. Done later, an entry written with the old alias would no longer
    // find its channel.
    pSetting->ResolveChannelAliasList(autoJoin, "\r\n");
    // A channel without a pair gets one appended to both lists, so name and alias stay at the same
    // position.
    if (pos < 0) {
        pSetting->NetworkChannel.push_back(channel);
        pSetting->HostChannel.push_back(alias);
    } else {
        auto it = pSetting->HostChannel.begin();
        // The clamp stops the iterator at end() when the alias list is shorter than the index;
        // advancing past end() would be undefined.
        std::advance(it, std::min<std::size_t>(static_cast<std::size_t>(pos), pSetting->HostChannel.size()));
        if (it == pSetting->HostChannel.end())
            pSetting->HostChannel.push_back(alias);
        else
            *it = alias;
    }
    pSetting->ToDisplayChannelList(autoJoin, "\r\n");
    pSetting->AutoJoinChannel = autoJoin;
    pSetting->Changed = 1;
    SaveAllSettings();
    if (m_pDoc) {
        m_pDoc->UpdateAllViews<VH_CHANNEL_SET>(nullptr);
        m_pDoc->UpdateTitle();
    }
}

void CVeloraView::OnChannelNumberSettings()
{
    CSetting* pSetting = m_pSetting;
    if (!pSetting)
        return;
    CChannelNumberDlg dlg(pSetting->Name, this);
    // The dialog edits a copy of the slots, so cancelling leaves the setting as it was.
    dlg.m_pSetting = pSetting;
    // std::copy checks no bounds, and the slots come back the other way below, so both containers
    // must hold the same number of entries.
    std::copy(pSetting->RegisteredChannels.begin(), pSetting->RegisteredChannels.end(), dlg.m_slots.begin());
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    const int result = dlg.DoModal();
    if (scope.IsGone() || m_pSetting != pSetting || (result != IDOK && result != IDC_APPLY_ALL))
        return;
    std::copy(dlg.m_slots.begin(), dlg.m_slots.end(), pSetting->RegisteredChannels.begin());
    pSetting->Changed = 1;
    // Apply-to-all replaces the whole slot table of each listed setting; numbers they had of their
    // own are not merged.
    if (result == IDC_APPLY_ALL)
        if (const CSettingList* list = GetSettingList())
            for (CSetting* s : *list) {
                std::copy(dlg.m_slots.begin(), dlg.m_slots.end(), s->RegisteredChannels.begin());
                s->Changed = 1;
            }
}

void CVeloraView::OnReserveChannelNumber()
{
    CSetting* pSetting = m_pSetting;
    const CChannel* pChannel = m_pDoc ? m_pDoc->GetCurrentChannel() : nullptr;
    if (!pSetting || !pChannel)
        return;
    const std::string channel = pChannel->GetName();
    int registered = pSetting->FindRegisteredChannel(channel);
    // A reserved number goes before the channel's present one. With the channel in slot 5 but
    // shown as number 3, the box proposes 5.
    const int shown = registered > 0 ? registered : pChannel->GetNumber();
    CLoopScope scope;
    WatchFrame(scope, pSetting);
    std::string text;
    {
        // Gone before the question below: a finished box is the frame's child again, and the
        // frame may go during that question.
        CInputBoxDlg dlg(this);
        dlg.m_strPrompt = FormatText(LoadString(IDS_RESERVE_PROMPT), {pChannel->GetDisplayName()});
        // A number outside 1 to 19 cannot be reserved, so the box then starts empty.
        if (shown >= 1 && shown <= 19)
            dlg.m_strText = std::to_string(shown);
        if (dlg.DoModal() != IDOK || scope.IsGone() || m_pSetting != pSetting)
            return;
        text = dlg.m_strText;
    }
    // Looked up again because the slots may have changed while the box was open.
    registered = pSetting->FindRegisteredChannel(channel);
    // An emptied box gives up the reservation; if there was none, nothing changes and the setting
    // is not marked.
    if (text.empty()) {
        if (registered > 0) {
            pSetting->ClearRegisteredSlot(registered);
            pSetting->Changed = 1;
        }
        return;
    }
    // Only a plain number 1 to 19 names a slot.
    if (text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return;
    // At most two digits reach this call, so it can neither throw nor overflow. "07" gives 7; "0"
    // and "20" get this far and are refused by the range test; "100" has already failed on its
    // length.
    const int slot = std::stoi(text);
    if (slot < 1 || slot > 19 || slot == registered)
        return;
    // The slot belongs to another channel, as the channel's own slot has returned above. The other
    // one's name is copied before it is turned into its display form, so the stored name is not
    // altered.
    if (pSetting->IsRegisteredSlotUsed(slot)) {
        std::string other = pSetting->RegisteredChannels[static_cast<std::size_t>(slot)];
        pSetting->ToDisplayChannelName(other);
        QMessageBox box(QMessageBox::Question, QStringLiteral("OverWrite?"),
                        SjisToQString(FormatText(LoadString(IDS_RESERVE_OVERWRITE), {std::to_string(slot), other})),
                        QMessageBox::Yes | QMessageBox::No, this);
        // The question runs its own event loop, so the frame and setting are tested again. Closing
        // the box without choosing Yes leaves the slots unchanged.
        if (NestedLoop::ExecDialog(box).code != QMessageBox::Yes || scope.IsGone() || m_pSetting != pSetting)
            return;
    }
    // RegisterChannel leaves the channel's old slot.
    pSetting->RegisterChannel(slot, channel);
    pSetting->Changed = 1;
}
