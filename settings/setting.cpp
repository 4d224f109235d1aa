#include "settings/setting.h"

#include <QDir>
#include <cstring>

#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "platform/userdirs.h"
#include "platform/sjis.h"
#include "res/stringtable.h"

namespace {

constexpr UINT IDS_NO_USERINFO = 61516;

// Texts of the program's own defaults, kept in UTF-8 here and handed out as Shift-JIS.
const char* const kDefaultMainPopup[] = {
    "Join ?:/join $ask(\"どのチャンネルに入りますか?\")",
    "Part",
    ".現在のチャンネル:/part $#",
    ".?:/part $ask(\"どのチャンネルから抜けますか?\")",
    "-",
    "Topic",
    ".選択範囲をTopicに:/topic $# $0",
    ".?:/topic $# $ask(\" $# の新しいTopic?\")",
    "-",
    "Whois",
    ".選択範囲:/whois $0",
    ".?:/whois $ask(\"誰を調べますか?\")",
    "Nicknameの変更:/nick $ask(\"新しいNickname?\")",
    "Away",
    ".Awayの登録:/away $ask(\"Awayメッセージは?\")",
    ".Awayを消す:/away",
    "IRC終了",
    ".さいなら～:/quit \"さいなら～\"",
    ".?:/quit $ask(\"終了メッセージ?\")",
    "-",
    "プログラム",
    ".メモ帳:/run notepad",
};

const char* const kDefaultUserPopup[] = {
    "Whois:/whois $0",
    "プライベート:/join $0",
    "-",
    "+o配る:/mode $# +oooo $0 $1 $2 $3",
    "-",
    "蹴る:/kick $# $0 $ask(\"理由?\")",
    "-",
    "CTCP",
    ".VERSION:/ctcp version $0",
    ".USERINFO:/ctcp  userinfo $0",
    ".CLIENTINFO:/ctcp clientinfo $0",
    ".PING:/ctcp  ping $0",
    ".TIME:/ctcp time $0",
    "DCC",
    ".SEND:/dcc send $0",
    ".CHAT:/join \"=$0\"",
};

template <std::size_t N>
std::string PopupText(const char* const (&lines)[N])
{
    std::string text;
    for (const char* line : lines) {
        text += Utf8ToSjis(line);
        text += "\r\n";
    }
    return text;
}

std::string DefaultBrowserPath()
{
    std::string path;
    if (GetAppPath("Netscape.exe", path))
        return path;
    if (GetAppPath("IEXPLORE.EXE", path))
        return path;
    return "C:\\Netscape\\netscape.exe";
}

// Received files go to a folder of the user's own, never the shared temporary folder where
// other users could plant or read them.
std::string DefaultReceiveDir()
{
    return GetDefaultDccFolderPath();
}
} // namespace

std::string GetDefaultDccFolderPath()
{
    return GetDataFolder() + "/dcc";
}

namespace {

// Splits a CR LF list, empty entries dropped.
CStringList SplitLines(const std::string& text)
{
    CStringList list;
    SplitString(text, list, "\r\n");
    return list;
}

}  // namespace

std::string DefaultUserInfoText()
{
    return LoadString(IDS_NO_USERINFO);
}

std::string DefaultMainPopupText()
{
    return PopupText(kDefaultMainPopup);
}

std::string DefaultUserPopupText()
{
    return PopupText(kDefaultUserPopup);
}

std::string DefaultChannelPopupText()
{
    return "Topic:/topic $0 $ask(\"new topic for this channel\")\r\n";
}

void SetFaceName(LOGFONT& font, const std::string& name)
{
    const std::size_t len = SjisCutLength(name, LF_FACESIZE - 1);
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::memcpy(font.lfFaceName, name.data(), len);
}

std::string GetFaceName(const LOGFONT& font)
{
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
}

CSetting::CSetting()
    : RealName("velorauser"),
      UID("velora"),
      UserInfo(DefaultUserInfoText()),
      DefaultQuitMessage("VELORA"),
      BrowserPath(DefaultBrowserPath()),
      IPhonePath("c:\\Program Files\\VocalTec\\Internet Phone\\iphone4.exe"),
      NMeetingPath("c:\\Program Files\\NetMeeting\\conf.exe"),
      DCCReceiveDir(DefaultReceiveDir()),
      pm(DefaultMainPopupText()),
      pmu(DefaultUserPopupText()),
      pmuodc("/whois $0"),
      pmc(DefaultChannelPopupText()),
      pmcodc("/join $0")
{
    Font.lfHeight = -19;
    Font.lfWeight = 400;
    Font.lfCharSet = SHIFTJIS_CHARSET;
    SetFaceName(Font, "System");
    for (int kind : {COLUMN_NICKNAME, COLUMN_REALNAME, COLUMN_ICONPATH, COLUMN_USERID, COLUMN_HOST, COLUMN_SERVER})
        UserColumns.emplace_back(kind, 1, 100);
    for (int kind : {COLUMN_CHANNELNAME, COLUMN_USERNUMBER, COLUMN_TOPIC, COLUMN_MODE, COLUMN_ICONPATH})
        ChannelColumns.emplace_back(kind, 1, 100);
}

CSetting::~CSetting() = default;

const CSetting* CSetting::FallbackSetting() const
{
    return m_pOwnerList ? m_pOwnerList->DefaultSetting : nullptr;
}

void CSetting::CopyFrom(const CSetting* source)
{
    Changed = 1;
    if (!source || source == this)
        return;
    const CSetting& s = *source;

    RealName = s.RealName;
    UID = s.UID;
    UserInfo = s.UserInfo;
    DefaultQuitMessage = s.DefaultQuitMessage;

    Browser = s.Browser;
    BrowserPath = s.BrowserPath;
    IsAutoOpen = s.IsAutoOpen;
    IsNotOpenPrivURL = s.IsNotOpenPrivURL;
    IsNewWindow = s.IsNewWindow;
    IsIgnoreOwnURL = s.IsIgnoreOwnURL;

    IsIPhone = s.IsIPhone;
    IPhonePath = s.IPhonePath;
    NMeetingPath = s.NMeetingPath;

    MaxBufferSize = s.MaxBufferSize;
    ThresholdBufferSize = s.ThresholdBufferSize;
    MaxHistory = s.MaxHistory;
    PasteConfirm = s.PasteConfirm;

    AutoChannelLogSave = s.AutoChannelLogSave;
    ChannelLogsDir = s.ChannelLogsDir;
    AutoURLLogSave = s.AutoURLLogSave;
    URLLogsDir = s.URLLogsDir;
    DCCReceiveDir = s.DCCReceiveDir;
    AutoConsoleLogSave = s.AutoConsoleLogSave;

    pm = s.pm;
    pmu = s.pmu;
    pmuodc = s.pmuodc;
    pmc = s.pmc;
    pmcodc = s.pmcodc;

    Beep = s.Beep;
    UseWaveFile = s.UseWaveFile;
    WaveFileName = s.WaveFileName;
    Raise = s.Raise;
    Deiconify = s.Deiconify;
    FlashWindow = s.FlashWindow;
    BeepIgnoreCase = s.BeepIgnoreCase;
    Keywords = s.Keywords;

    Font = s.Font;

    UseTimestamp = s.UseTimestamp;
    crTime = s.crTime;
    UseNickColor = s.UseNickColor;
    crNick = s.crNick;
    UseDefaultColor = s.UseDefaultColor;
    crDefault = s.crDefault;
    crJOINColor = s.crJOINColor;
    bUseJOINColor = s.bUseJOINColor;
    crPARTColor = s.crPARTColor;
    bUsePARTColor = s.bUsePARTColor;
    crQUITColor = s.crQUITColor;
    bUseQUITColor = s.bUseQUITColor;
    crNICKColor = s.crNICKColor;
    bUseNICKColor = s.bUseNICKColor;
    crTOPICColor = s.crTOPICColor;
    bUseTOPICColor = s.bUseTOPICColor;
    crNAMESColor = s.crNAMESColor;
    bUseNAMESColor = s.bUseNAMESColor;
    crMODEColor = s.crMODEColor;
    bUseMODEColor = s.bUseMODEColor;
    crKICKColor = s.crKICKColor;
    bUseKICKColor = s.bUseKICKColor;
    crINVITEColor = s.crINVITEColor;
    bUseINVITEColor = s.bUseINVITEColor;
    crNOTIFYColor = s.crNOTIFYColor;
    bUseNOTIFYColor = s.bUseNOTIFYColor;
    crNOTICEColor = s.crNOTICEColor;
    bUseNOTICEColor = s.bUseNOTICEColor;
    crPRIVMSGColor = s.crPRIVMSGColor;
    bUsePRIVMSGColor = s.bUsePRIVMSGColor;
    TextColor = s.TextColor;
    UseWindowsColor = s.UseWindowsColor;
    BackgroundColor = s.BackgroundColor;

    IsDisplayJoin = s.IsDisplayJoin;
    IsCurrentOnCommand = s.IsCurrentOnCommand;
    HideChannelName = s.HideChannelName;
    HideInitialMessage = s.HideInitialMessage;
    AutoFreezeMode = s.AutoFreezeMode;
    IgnoreTextAttributes = s.IgnoreTextAttributes;
    MemberListViewModeStartPos = s.MemberListViewModeStartPos;
    ChannelListViewModeStartPos = s.ChannelListViewModeStartPos;
    UseMemberIcon = s.UseMemberIcon;
    UseChannelIcon = s.UseChannelIcon;
    UserListAutoSort = s.UserListAutoSort;
    TopMost = s.TopMost;
    UseSystemMenu = s.UseSystemMenu;
    UserViewSort = s.UserViewSort;
    ChannelViewSort = s.ChannelViewSort;

    EventSwitch.CopyFrom(s.EventSwitch);
    NotifyList.CopyFrom(s.NotifyList);

    DefaultMask = s.DefaultMask;
    HostChannel = s.HostChannel;
    NetworkChannel = s.NetworkChannel;

    PlacementApplied = s.PlacementApplied;
    Left = s.Left;
    Top = s.Top;
    Width = s.Width;
    Height = s.Height;
    MemberViewX = s.MemberViewX;
    MemberViewY = s.MemberViewY;
    CmdViewX = s.CmdViewX;
    CmdViewY = s.CmdViewY;
    ChannelViewY = s.ChannelViewY;
    OtherViewY = s.OtherViewY;

    // Entry by entry: both lists keep their length.
    for (std::size_t i = 0; i < UserColumns.size() && i < s.UserColumns.size(); ++i)
        UserColumns[i] = s.UserColumns[i];
    for (std::size_t i = 0; i < ChannelColumns.size() && i < s.ChannelColumns.size(); ++i)
        ChannelColumns[i] = s.ChannelColumns[i];

    bUseSocks = s.bUseSocks;
    SocksVersion = s.SocksVersion;
    SocksServer = s.SocksServer;
    SocksPortNum = s.SocksPortNum;
    SJIS = s.SJIS;
    NatPort = s.NatPort;
    NatIP = s.NatIP;
    bUseNat = s.bUseNat;

    RegisteredChannels = s.RegisteredChannels;

    ServiceFiles = s.ServiceFiles;
    ActiveServices = s.ActiveServices;
    WritableFiles = s.WritableFiles;
    InitGlobal = s.InitGlobal;

    CtcpAutoReply = s.CtcpAutoReply;
    IgnoreCTCPAll = s.IgnoreCTCPAll;
    IgnoreCTCPACTION = s.IgnoreCTCPACTION;
    IgnoreCTCPVERSION = s.IgnoreCTCPVERSION;
    IgnoreCTCPPING = s.IgnoreCTCPPING;
    IgnoreCTCPTIME = s.IgnoreCTCPTIME;
    IgnoreCTCPDCCSEND = s.IgnoreCTCPDCCSEND;
    IgnoreCTCPDCCCHAT = s.IgnoreCTCPDCCCHAT;
    IgnoreCTCPCLIENTINFO = s.IgnoreCTCPCLIENTINFO;
    IgnoreCTCPUSERINFO = s.IgnoreCTCPUSERINFO;
    UseDCCAutoIgnore = s.UseDCCAutoIgnore;

    IgnoreMasks.clear();
}

void CSetting::CopyAsNew(const CSetting* source)
{
    if (!source)
        return;
    CopyFrom(source);
    CServerEntry::CopyFrom(source);
    HostChannel.clear();
    NetworkChannel.clear();
    for (std::string& slot : RegisteredChannels)
        slot.clear();
    AutoJoinChannel.clear();
    ServiceFiles.clear();
    ActiveServices.clear();
    WritableFiles.clear();
    InitGlobal = 0;
    CtcpAutoReply = 1;
}

bool CSetting::IsAutoJoinChannel(const std::string& channel) const
{
    std::string wanted = channel;
    ResolveChannelAlias(wanted);
    for (std::string entry : SplitLines(AutoJoinChannel)) {
        ResolveChannelAlias(entry);
        if (!entry.empty() && IrcCompareNoCase(entry, wanted) == 0)
            return true;
    }
    return false;
}

void CSetting::ToggleAutoJoinChannel(const std::string& channel)
{
    Changed = 1;
    std::string wanted = channel;
    ResolveChannelAlias(wanted);
    CStringList entries = SplitLines(AutoJoinChannel);
    bool removed = false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        std::string resolved = *it;
        ResolveChannelAlias(resolved);
        if (!resolved.empty() && IrcCompareNoCase(resolved, wanted) == 0) {
            entries.erase(it);
            removed = true;
            break;
        }
    }
    if (!removed)
        entries.push_back(channel);
    JoinStringList(entries, AutoJoinChannel, "\r\n");
}
