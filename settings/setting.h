// One named connection setting: everything a frame needs to connect to one IRC network and to
// present it. Other parts read and write the fields directly.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "settings/channeldb.h"
#include "settings/eventswitch.h"
#include "settings/listcolumninfo.h"
#include "settings/logfont.h"
#include "settings/notifylist.h"
#include "settings/serverlist.h"
#include "platform/wintypes.h"
#include "settings/scriptsetinstallerslot.h"

class CSettingList;

inline constexpr int kRegisteredChannelSlots = 20;

// The per-user folder that receives DCC files when a setting names none (not made here).
std::string GetDefaultDccFolderPath();
// The built-in texts a new setting starts with.
std::string DefaultUserInfoText();
std::string DefaultMainPopupText();
std::string DefaultUserPopupText();
std::string DefaultChannelPopupText();

// The face name of a font, cut after the last whole character that fits its 31 bytes.
void SetFaceName(LOGFONT& font, const std::string& name);
std::string GetFaceName(const LOGFONT& font);

// The server part (Name, HostName, Port, Nick, Password, AutoJoinChannel, AutoConnectOnBoot,
// RotateServers, ServerList) is the embedded CServerEntry base.
class CSetting : public CServerEntry
{
public:
    CSetting();
    ~CSetting() override;
    CSetting(const CSetting&) = delete;
    CSetting& operator=(const CSetting&) = delete;

    CServerEntry& Server() { return *this; }
    const CServerEntry& Server() const { return *this; }

    // Copies the preference groups; the server part, the flags, ShowCmd and ChannelDB stay.
    void CopyFrom(const CSetting* source);
    // A copy for a new setting: the groups and the server part, without the per-setting lists.
    void CopyAsNew(const CSetting* source);
    int GetUseSJIS() const { return SJIS; }
    bool IsAutoJoinChannel(const std::string& channel) const;
    void ToggleAutoJoinChannel(const std::string& channel);

    // Channel aliases and registered channel slots.
    void ResolveChannelAlias(std::string& name) const;
    void ResolveChannelAliasList(std::string& text, const std::string& separator) const;
    void ToDisplayChannelName(std::string& name) const;
    void ToDisplayChannelList(std::string& text, const std::string& separator) const;
    int FindRegisteredChannel(const std::string& name) const;
    bool IsRegisteredSlotUsed(int slot) const;
    void ClearRegisteredSlot(int slot);
    void UnregisterChannel(const std::string& name);
    void RegisterChannel(int slot, const std::string& name);

    // The registry store; index -1 is the default setting (key "Default").
    void LoadFromRegistry(int index);
    void SaveToRegistry(int index);
    void SaveChannelDB();
    bool WriteFile(const std::string& path) const;
    bool LoadFromFile(const std::string& path);
    bool ReadFile(const std::string& path, const std::string& name);

    // The group readers and writers; an empty key name is the group's old location.
    void LoadAutoSave(const std::string& keyName);
    void SaveAutoSave(const std::string& keyName) const;
    void LoadBeep(const std::string& keyName);
    void SaveBeep(const std::string& keyName) const;
    void LoadChannelAlias(const std::string& keyName);
    void SaveChannelAlias(const std::string& keyName) const;
    void LoadRegisteredChannels(const std::string& keyName);
    void SaveRegisteredChannels(const std::string& keyName) const;
    void LoadColor(const std::string& keyName);
    void SaveColor(const std::string& keyName) const;
    void LoadDetails(const std::string& keyName);
    void SaveDetails(const std::string& keyName) const;
    void LoadFont(const std::string& keyName);
    void SaveFont(const std::string& keyName) const;
    void LoadIrc(const std::string& keyName);
    void SaveIrc(const std::string& keyName);
    void LoadLogDirectory(const std::string& keyName);
    void SaveLogDirectory(const std::string& keyName) const;
    void LoadPopups(const std::string& keyName);
    void SavePopups(const std::string& keyName) const;
    void LoadStyle(const std::string& keyName);
    void SaveStyle(const std::string& keyName) const;
    void LoadSystem(const std::string& keyName);
    void SaveSystem(const std::string& keyName) const;
    void LoadTelephony(const std::string& keyName);
    void SaveTelephony(const std::string& keyName) const;
    void LoadUser(const std::string& keyName);
    void SaveUser(const std::string& keyName) const;
    void LoadWww(const std::string& keyName);
    void SaveWww(const std::string& keyName) const;
    void LoadServiceList(const std::string& keyName);
    void SaveServiceList(const std::string& keyName) const;
    void LoadWritableFiles(const std::string& keyName);
    void SaveWritableFiles(const std::string& keyName) const;
    void LoadScriptDetail(const std::string& keyName);
    void SaveScriptDetail(const std::string& keyName) const;
    void LoadIgnore(const std::string& keyName);
    void SaveIgnore(const std::string& keyName) const;

    // The list whose default setting the System and User groups fall back to (null: none).
    CSettingList* m_pOwnerList = nullptr;

    // State flags, never stored.
    int Changed = 0;
    int Connected = 0;

    // User.
    std::string RealName;
    std::string UID;
    std::string UserInfo;
    std::string DefaultQuitMessage;

    // WWW.
    int Browser = 0;
    std::string BrowserPath;
    int IsAutoOpen = 0;
    int IsNotOpenPrivURL = 0;
    int IsNewWindow = 0;
    int IsIgnoreOwnURL = 0;

    // Telephony.
    int IsIPhone = 0;
    std::string IPhonePath;
    std::string NMeetingPath;

    // System: buffers and history.
    int MaxBufferSize = 30000;
    int ThresholdBufferSize = 15000;
    int MaxHistory = 30;
    int PasteConfirm = 1;

    // Log folders.
    int AutoChannelLogSave = 0;
    std::string ChannelLogsDir;
    int AutoURLLogSave = 0;
    std::string URLLogsDir;
    std::string DCCReceiveDir;
    int AutoConsoleLogSave = 0;

    // POPUPS.
    std::string pm;
    std::string pmu;
    std::string pmuodc;
    std::string pmc;
    std::string pmcodc;

    // BEEP.
    int Beep = 0;
    int UseWaveFile = 0;
    std::string WaveFileName;
    int Raise = 0;
    int Deiconify = 0;
    int FlashWindow = 0;
    int BeepIgnoreCase = 0;
    CStringList Keywords;

    LOGFONT Font;

    // Color.
    int UseTimestamp = 1;
    COLORREF crTime = 0xFF0000;
    int UseNickColor = 0;
    COLORREF crNick = 0;
    int UseDefaultColor = 0;
    COLORREF crDefault = 0;
    COLORREF crJOINColor = 0;
    int bUseJOINColor = 0;
    COLORREF crPARTColor = 0;
    int bUsePARTColor = 0;
    COLORREF crQUITColor = 0;
    int bUseQUITColor = 0;
    COLORREF crNICKColor = 0;
    int bUseNICKColor = 0;
    COLORREF crTOPICColor = 0;
    int bUseTOPICColor = 0;
    COLORREF crNAMESColor = 0;
    int bUseNAMESColor = 0;
    COLORREF crMODEColor = 0;
    int bUseMODEColor = 0;
    COLORREF crKICKColor = 0;
    int bUseKICKColor = 0;
    COLORREF crINVITEColor = 0;
    int bUseINVITEColor = 0;
    COLORREF crNOTIFYColor = 0;
    int bUseNOTIFYColor = 0;

    // Style.
    int IsDisplayJoin = 0;  // 1 hides JOIN, PART, QUIT and NICK lines
    int IsCurrentOnCommand = 1;
    int HideChannelName = 1;
    int HideInitialMessage = 0;
    int AutoFreezeMode = 1;
    int IgnoreTextAttributes = 0;
    int MemberListViewModeStartPos = 0;
    int ChannelListViewModeStartPos = 1;
    int UseMemberIcon = 1;
    int UseChannelIcon = 1;
    int UserListAutoSort = 1;
    int TopMost = 0;
    int UseSystemMenu = 0;

    CEventSwitch EventSwitch;
    CNotifyList NotifyList;

    // ChannelAlias.
    std::string DefaultMask = "*.jp";
    CStringList HostChannel;
    CStringList NetworkChannel;

    int PlacementApplied = 0;

    // Window geometry (System).
    int Left = 0;
    int Top = 0;
    int Width = 400;
    int Height = 400;
    int MemberViewX = 100;
    int MemberViewY = 150;
    int CmdViewX = 300;
    int CmdViewY = 200;
    int ChannelViewY = 150;
    int OtherViewY = 100;

    int UserViewSort = 0;
    int ChannelViewSort = 0;

    CColumnList UserColumns;
    CColumnList ChannelColumns;

    CChannelDB ChannelDB;
    CStringList IgnoreMasks;  // never stored

    // Details.
    int bUseSocks = 0;
    int SocksVersion = 0;  // 0 SOCKS4, 1 SOCKS5
    std::string SocksServer;
    std::string SocksPortNum = "1080";
    int SJIS = 0;

    // Script lists.
    CStringList ServiceFiles;
    CStringList ActiveServices;  // "on" / "off", index for index with ServiceFiles
    CStringList WritableFiles;
    int InitGlobal = 0;

    // CTCP switches; only the two DCC ones are stored.
    int CtcpAutoReply = 1;
    int IgnoreCTCPAll = 0;
    int IgnoreCTCPACTION = 0;
    int IgnoreCTCPVERSION = 0;
    int IgnoreCTCPPING = 0;
    int IgnoreCTCPTIME = 0;
    int IgnoreCTCPDCCSEND = 0;
    int IgnoreCTCPDCCCHAT = 0;
    int IgnoreCTCPCLIENTINFO = 0;
    int IgnoreCTCPUSERINFO = 0;

    int Temporary = 0;
    int UseDCCAutoIgnore = 1;

    COLORREF crNOTICEColor = 0;
    int bUseNOTICEColor = 0;
    COLORREF crPRIVMSGColor = 0;
    int bUsePRIVMSGColor = 0;

    COLORREF TextColor = 0;
    int UseWindowsColor = 1;
    COLORREF BackgroundColor = 0xFFFFFF;

    int ShowCmd = 1;

    // NAT.
    DWORD NatPort = 0;
    DWORD NatIP = 0;  // host byte order
    int bUseNat = 0;

    std::array<std::string, kRegisteredChannelSlots> RegisteredChannels;

    // Made by the script engine when an installation starts.
    std::unique_ptr<CScriptSetInstallerSlot> ScriptSetInstaller;

    // The key the groups were last read from or written to; a setting whose Name no longer
    // matches it (renamed, or new) writes every group at its next save.
    std::string m_strStoredKeyName;
    // A plain password of an older store, deleted once the encoded form is written.
    std::string m_strLegacyPasswordKey;
    std::string m_strLegacyPasswordValue;

private:
    const CSetting* FallbackSetting() const;
};
