// One named connection setting: everything a frame needs to connect to one IRC network and to
// present it. Other parts read and write the fields directly.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "settings/members/channeldb.h"
#include "settings/members/eventswitch.h"
#include "settings/members/listcolumninfo.h"
#include "settings/members/logfont.h"
#include "settings/members/notifylist.h"
#include "settings/members/serverlist.h"
#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "settings/members/scriptsetinstallerslot.h"

class CSettingList;

inline constexpr int kRegisteredChannelSlots = 20;

// The per-user folder that receives DCC files when a setting names none (not made here).
std::string GetDefaultDccFolderPath();
// The built-in texts a new setting starts with.
std::string DefaultUserInfoText();
std::string DefaultMainPopupText();
std::string DefaultUserPopupText();
std::string DefaultChannelPopupText();

std::string DefaultBrowserPath();

// The face name of a font, cut after the last whole character that fits its 31 bytes.
using FaceNameChars = char[LF_FACESIZE];
void SetFaceName(FaceNameChars& face, const std::string& name);
std::string GetFaceName(const FaceNameChars& face);
inline void SetFaceName(LOGFONT& font, const std::string& name) { SetFaceName(font.lfFaceName, name); }
inline std::string GetFaceName(const LOGFONT& font) { return GetFaceName(font.lfFaceName); }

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
    // A setting can be deleted (the setting list, another program) while a dialog is open.
    const CLifeToken& Life() const { return m_life; }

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
    // Fills a newly constructed setting from server `index` of the old layout's list and records
    // its name as setting<index> of the current list. The old keys are only read.
    void LoadLegacyServers(int index);
    // False, with nothing written, when a value cannot be carried by the file's lines.
    bool WriteFile(const std::string& path) const;
    // bAnyName: the file's name is taken even when no key could carry it, for a caller that
    // asks for another one before the setting is added.
    bool LoadFromFile(const std::string& path, bool bAnyName = false);
    bool ReadFile(const std::string& path, const std::string& name);

    // The group readers and writers; an empty key name is the group's old location.
    void LoadGroup(const std::string& keyName, const char* group);
    void SaveGroup(const std::string& keyName, const char* group);
    // The groups the event-switch sheet edits (its DCC page edits Ignore), written at once under
    // the setting's own key; nothing for a temporary setting or a name no key can carry.
    void SaveEventSwitchGroups();
    void LoadAutoSave(const std::string& keyName);
    void SaveAutoSave(const std::string& keyName);
    void LoadBeep(const std::string& keyName);
    void SaveBeep(const std::string& keyName);
    void LoadChannelAlias(const std::string& keyName);
    void SaveChannelAlias(const std::string& keyName);
    void LoadRegisteredChannels(const std::string& keyName);
    void SaveRegisteredChannels(const std::string& keyName);
    void LoadColor(const std::string& keyName);
    void SaveColor(const std::string& keyName);
    void LoadDetails(const std::string& keyName);
    void SaveDetails(const std::string& keyName);
    void LoadFont(const std::string& keyName);
    void SaveFont(const std::string& keyName);
    void LoadIrc(const std::string& keyName);
    void SaveIrc(const std::string& keyName);
    void LoadLogDirectory(const std::string& keyName);
    void SaveLogDirectory(const std::string& keyName);
    void LoadPopups(const std::string& keyName);
    void SavePopups(const std::string& keyName);
    void LoadStyle(const std::string& keyName);
    void SaveStyle(const std::string& keyName);
    void LoadSystem(const std::string& keyName);
    void SaveSystem(const std::string& keyName);
    void LoadTelephony(const std::string& keyName);
    void SaveTelephony(const std::string& keyName);
    void LoadUser(const std::string& keyName);
    void SaveUser(const std::string& keyName);
    void LoadWww(const std::string& keyName);
    void SaveWww(const std::string& keyName);
    void LoadServiceList(const std::string& keyName);
    void SaveServiceList(const std::string& keyName);
    void LoadWritableFiles(const std::string& keyName);
    void SaveWritableFiles(const std::string& keyName);
    void LoadScriptDetail(const std::string& keyName);
    void SaveScriptDetail(const std::string& keyName);
    void LoadIgnore(const std::string& keyName);
    void SaveIgnore(const std::string& keyName);

    // The list whose default setting the System and User groups fall back to (null: none).
    CSettingList* m_pOwnerList = nullptr;

    // State flags, never stored.
    int Changed = 0;
    int Connected = 0;

    // The constructor values of the fields below are in the field table (settingfields.cpp).

    // User.
    std::string RealName;
    std::string UID;
    std::string UserInfo;
    std::string DefaultQuitMessage;

    // WWW.
    int Browser{};
    std::string BrowserPath;
    int IsAutoOpen{};
    int IsNotOpenPrivURL{};
    int IsNewWindow{};
    int IsIgnoreOwnURL{};

    // Telephony.
    int IsIPhone{};
    std::string IPhonePath;
    std::string NMeetingPath;

    // System: buffers and history.
    int MaxBufferSize{};
    int ThresholdBufferSize{};
    int MaxHistory{};
    int PasteConfirm{};

    // Log folders.
    int AutoChannelLogSave{};
    std::string ChannelLogsDir;
    int AutoURLLogSave{};
    std::string URLLogsDir;
    std::string DCCReceiveDir;
    int AutoConsoleLogSave{};

    // POPUPS.
    std::string pm;
    std::string pmu;
    std::string pmuodc;
    std::string pmc;
    std::string pmcodc;

    // BEEP.
    int Beep{};
    int UseWaveFile{};
    std::string WaveFileName;
    int Raise{};
    int Deiconify{};
    int FlashWindow{};
    int BeepIgnoreCase{};
    CStringList Keywords;

    LOGFONT Font;

    // Color.
    int UseTimestamp{};
    COLORREF crTime{};
    int UseNickColor{};
    COLORREF crNick{};
    int UseDefaultColor{};
    COLORREF crDefault{};
    COLORREF crJOINColor{};
    int bUseJOINColor{};
    COLORREF crPARTColor{};
    int bUsePARTColor{};
    COLORREF crQUITColor{};
    int bUseQUITColor{};
    COLORREF crNICKColor{};
    int bUseNICKColor{};
    COLORREF crTOPICColor{};
    int bUseTOPICColor{};
    COLORREF crNAMESColor{};
    int bUseNAMESColor{};
    COLORREF crMODEColor{};
    int bUseMODEColor{};
    COLORREF crKICKColor{};
    int bUseKICKColor{};
    COLORREF crINVITEColor{};
    int bUseINVITEColor{};
    COLORREF crNOTIFYColor{};
    int bUseNOTIFYColor{};

    // Style.
    int IsDisplayJoin{};  // 1 hides JOIN, PART, QUIT and NICK lines
    int IsCurrentOnCommand{};
    int HideChannelName{};
    int HideInitialMessage{};
    int AutoFreezeMode{};
    int IgnoreTextAttributes{};
    int MemberListViewModeStartPos{};
    int ChannelListViewModeStartPos{};
    int UseMemberIcon{};
    int UseChannelIcon{};
    int UserListAutoSort{};
    int TopMost{};
    int UseSystemMenu{};

    CEventSwitch EventSwitch;
    CNotifyList NotifyList;

    // ChannelAlias.
    std::string DefaultMask;
    CStringList HostChannel;
    CStringList NetworkChannel;

    int PlacementApplied{};

    // Window geometry (System).
    int Left{};
    int Top{};
    int Width{};
    int Height{};
    int MemberViewX{};
    int MemberViewY{};
    int CmdViewX{};
    int CmdViewY{};
    int ChannelViewY{};
    int OtherViewY{};

    int UserViewSort{};
    int ChannelViewSort{};

    CColumnList UserColumns;
    CColumnList ChannelColumns;

    CChannelDB ChannelDB;
    CStringList IgnoreMasks;  // Ignore group; not in a preference file

    // Details.
    int bUseSocks{};
    int SocksVersion{};  // 0 SOCKS4, 1 SOCKS5
    std::string SocksServer;
    std::string SocksPortNum;
    int SJIS{};

    // Script lists.
    CStringList ServiceFiles;
    CStringList ActiveServices;  // "on" / "off", index for index with ServiceFiles
    CStringList WritableFiles;
    int InitGlobal{};

    // CTCP switches; only the two DCC ones are stored.
    int CtcpAutoReply{};
    int IgnoreCTCPAll{};
    int IgnoreCTCPACTION{};
    int IgnoreCTCPVERSION{};
    int IgnoreCTCPPING{};
    int IgnoreCTCPTIME{};
    int IgnoreCTCPDCCSEND{};
    int IgnoreCTCPDCCCHAT{};
    int IgnoreCTCPCLIENTINFO{};
    int IgnoreCTCPUSERINFO{};

    int Temporary = 0;
    int UseDCCAutoIgnore{};

    COLORREF crNOTICEColor{};
    int bUseNOTICEColor{};
    COLORREF crPRIVMSGColor{};
    int bUsePRIVMSGColor{};

    COLORREF TextColor{};
    int UseWindowsColor{};
    COLORREF BackgroundColor{};

    int ShowCmd{};

    // NAT.
    DWORD NatPort{};
    DWORD NatIP{};  // host byte order
    int bUseNat{};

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

    CLifeToken m_life;
};
