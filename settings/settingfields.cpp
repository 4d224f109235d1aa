/*
 * Describes the stored fields of a setting and of its event switches as table rows, and runs over
 * those rows to set defaults and to copy. A row joins a member's type and accessor with its
 * default, its copy flag and its places in the registry and in a preference file.
 * ApplyFieldDefaults and CopyFields switch on the type and reach the member through the accessor,
 * so they need no code per field. The owner travels as an untyped pointer: a table must be used
 * with objects of exactly the class its rows were written for.
 */
#include "settings/settingfields.h"

#include <array>
#include <utility>

#include "settings/setting.h"

namespace {

// Maps a member's C++ type to the tag the switches below work with. The general template has no
// body, so a row for a member of an unlisted type does not build. A new kind needs a
// specialization here and a case in CopyFields, and one in ApplyFieldDefaults if its default comes
// from the table.
template <class T>
constexpr FieldType TypeOf();  // only the kinds a table holds
// The tag decides how many bytes are read and written through the untyped pointer, so it is
// derived from the declaration and not typed by hand in a row.
template <>
constexpr FieldType TypeOf<int>() { return FieldType::Int; }
// Type aliases resolve to the type behind them, so the COLORREF members need no specialization of
// their own.
template <>
constexpr FieldType TypeOf<DWORD>() { return FieldType::Dword; }
// Kept apart from Int: an int written through the address of a one-byte member would run over its
// neighbours.
template <>
constexpr FieldType TypeOf<BYTE>() { return FieldType::Byte; }
template <>
constexpr FieldType TypeOf<std::string>() { return FieldType::Text; }
// The array length is part of the type, so this matches a face name and no char array of another
// size. Arrays cannot be assigned, which is why this kind goes through SetFaceName.
template <>
constexpr FieldType TypeOf<char[LF_FACESIZE]>() { return FieldType::FaceName; }
// This list type, CServerList and CColumnList have to stay distinct types. If two of them became
// aliases of one type, their specializations would define the same function twice and the build
// would stop.
template <>
constexpr FieldType TypeOf<CStringList>() { return FieldType::StringList; }
template <>
constexpr FieldType TypeOf<CServerList>() { return FieldType::ServerList; }
template <>
constexpr FieldType TypeOf<CColumnList>() { return FieldType::Columns; }
// The slot count comes from the same constant as the member's declaration, so a change of the
// constant reaches both.
template <>
constexpr FieldType TypeOf<std::array<std::string, kRegisteredChannelSlots>>() { return FieldType::Slots; }
// This kind and the two after it are objects with a CopyFrom of their own; CopyFields calls that
// instead of assigning them.
template <>
constexpr FieldType TypeOf<CEventSwitch>() { return FieldType::EventSwitch; }
template <>
constexpr FieldType TypeOf<CNotifyList>() { return FieldType::NotifyList; }
template <>
constexpr FieldType TypeOf<CChannelDB>() { return FieldType::ChannelDB; }

// The member's name, its kind and where it lives in an object of the owner class.
#define VELORA_FIELD(Owner, member) \
    #member, TypeOf<decltype(std::declval<Owner&>().member)>(), \
        [](void* o) -> void* { return &static_cast<Owner*>(o)->member; }
// Supplies the first three parts of a row: name, type tag and accessor. The accessor casts its
// argument straight to CSetting, so the pointer handed in must have been a CSetting pointer, not
// one to its CServerEntry base, even for inherited members such as HostName. Nested members work
// too, as in S_(Font.lfHeight).
#define S_(member) VELORA_FIELD(CSetting, member)
// The same for rows whose owner is a CEventSwitch. An S_ row in that table would compile and then
// cast the object to the wrong class.
#define E_(member) VELORA_FIELD(CEventSwitch, member)

// A number default. It is held as long long so that one member can carry negative values such as
// the font height -19 as well as unsigned ones, and ApplyFieldDefaults narrows it to the field's
// type. N(0xFF0000) for crTime arrives as a DWORD, which read as a COLORREF is pure blue, since
// red is the lowest byte.
constexpr CFieldDefault N(long long n) { return {n, nullptr, nullptr}; }
// A text default. Just the pointer is stored, so the text must outlive the table, as string
// literals do.
constexpr CFieldDefault T(const char* text) { return {0, text, nullptr}; }
// A default made by a function, for texts that depend on the machine, the user or the string
// table. The row holds the function, not its result: it runs when DefaultText is called, not when
// the table is set up.
constexpr CFieldDefault Made(std::string (*make)()) { return {0, nullptr, make}; }
// All members are zero or null here, and ApplyFieldDefaults does not read them for the list and
// object kinds.
constexpr CFieldDefault kNoDefault{};  // objects and lists build their own

// CopyFields takes this member from the source. A member with two rows is copied if either row
// says so, so both must carry the same flag; Keywords is simply assigned twice.
constexpr bool kCopied = true;
// The target keeps its own value in CopyFields. This holds for the server part, ShowCmd, ChannelDB
// and IgnoreMasks. The flag has no effect on defaults, which are set for kept rows as well.
constexpr bool kKept = false;

// Stands for no place in the registry. A row with neither store, such as PlacementApplied or
// CtcpAutoReply, is still needed, because the constructor's value and the copying come from the
// table.
constexpr CRegPlace kNoReg{};
// The same for the preference file. A member with two rows uses this in one and kNoReg in the
// other, so each store meets it once.
constexpr CIniPlace kNoIni{};

// A single registry value. The optional arguments go by position, so a row that needs the last one
// has to spell out the form and the missing rule before it, as IsAutoOpen does. Group and value
// names are the stored format: a renamed one no longer matches what earlier runs wrote.
constexpr CRegPlace Reg(const char* group, const char* value, RegForm form = RegForm::Value,
                        RegMissing missing = RegMissing::Current, RegAfter after = RegAfter::None)
{
    // The braces fill the struct in declaration order, and members left out keep their own initial
    // values. A member inserted in the middle of CRegPlace would shift the arguments of these
    // helpers.
    return {group, value, form, missing, after};
}
// A value of the User or System group, the two that can fall back to the default setting of the
// owner list. The built-in number is separate from the constructor's default and may differ:
// OtherViewY is constructed as 100 and passes 0 here, ChannelViewY as 150 and also 0. Text rows
// pass 0 because they have no number to give.
constexpr CRegPlace RegFallback(const char* group, const char* value, long long builtin,
                                RegAfter after = RegAfter::None)
{
    return {group, value, RegForm::Value, RegMissing::Fallback, after, builtin};
}
// A list spread over several values: the prefix belongs to the entries and the count has a value
// name of its own. ServiceFiles and ActiveServices both name bknum in the Service group, so one
// count serves both lists, which belong together index for index. BEEP and WF use bs and bknum as
// well, without a clash, because each group is a separate key. ActiveServices is the one row with
// an entry default, "on".
constexpr CRegPlace RegList(const char* group, const char* prefix, RegForm form, const char* count,
                            const char* entryDefault = "")
{
    // The 0 fills the place of the built-in number, which has to be given to reach the count
    // behind it.
    return {group, prefix, form, RegMissing::Current, RegAfter::None, 0, count, entryDefault};
}
// A member that takes up a whole group instead of one value, so the value name is null. Code that
// handles rows must look at the form before it uses the name.
constexpr CRegPlace RegGroup(const char* group)
{
    return {group, nullptr, RegForm::Group};
}
// A place in the preference file. Section and key often differ from the registry names: UID is
// stored there as Mail in the IRC section. The key is null for the Section and Servers forms,
// which have no single key.
constexpr CIniPlace Ini(const char* section, const char* key, IniForm form = IniForm::Value,
                        IniMissing missing = IniMissing::Current)
{
    return {section, key, form, missing};
}

// Chosen row by row, not by type: Beep is stored in this form, while the similar Raise is stored
// as a plain value.
constexpr RegForm kFlag = RegForm::Flag;
// Used by crTime, crNick and crDefault; the other colours are stored as plain values. Changing a
// row's form changes what is expected of data already stored.
constexpr RegForm kColor = RegForm::ColorText;
// Given for a value where the row asks for the default instead of the helper's usual rule, for
// example NatIP and IsIPhone.
constexpr RegMissing kRegDefault = RegMissing::Default;
// The two stores choose their rule separately, so one member can differ between them:
// RotateServers has the Current rule in the registry and the Default rule in the file. Where a
// member has two rows in the table below, both must also give the same default, because the later
// row is applied last and wins.
constexpr IniMissing kIniDefault = IniMissing::Default;

// Rows are in the order the writers write them: within one registry group, within one file
// section, and the file's sections by their first row. A member whose two stores order it
// differently has one row per store.
const CSettingField kSettingFields[] = {
    // Server part. Name is the key itself and the file's first value; it has no row.
    {S_(HostName), T(""), kKept, Reg("IRC", "HostName", RegForm::Value, RegMissing::OldServer),
     Ini("Server", "ServerName", IniForm::Value, kIniDefault)},
    {S_(Port), N(6667), kKept, Reg("IRC", "Port", RegForm::Value, RegMissing::OldServer), Ini("Server", "Port")},
    {S_(Nick), T(""), kKept, Reg("IRC", "Nick", RegForm::Value, RegMissing::OldServer), Ini("IRC", "Nick")},
    {S_(Password), T(""), kKept, Reg("IRC", "PPassword", RegForm::Password), Ini("IRC", "PPassword", IniForm::Password)},
    {S_(RealName), T("velorauser"), kCopied, RegFallback("User", "RealName", 0), Ini("IRC", "RealName")},
    {S_(UID), T("velora"), kCopied, RegFallback("User", "UID", 0), Ini("IRC", "Mail")},
    {S_(AutoJoinChannel), T(""), kKept, kNoReg, Ini("IRC", "AutoJoinChannel", IniForm::Blanks, kIniDefault)},
    {S_(AutoConnectOnBoot), N(0), kKept, Reg("IRC", "AutoConnectOnBoot", kFlag, kRegDefault),
     Ini("IRC", "AutoConnectOnBoot", IniForm::Value, kIniDefault)},
    {S_(AutoJoinChannel), T(""), kKept, Reg("IRC", "ajc", RegForm::Lines, kRegDefault), kNoIni},
    {S_(ServerList), kNoDefault, kKept, Reg("IRC", "ServerList", RegForm::EndMarked), Ini("Server", nullptr, IniForm::Servers)},
    {S_(RotateServers), N(0), kKept, Reg("IRC", "RotateServers"),
     Ini("IRC", "RotateServers", IniForm::Value, kIniDefault)},
    {S_(UserInfo), Made(DefaultUserInfoText), kCopied, RegFallback("User", "UserInfo", 0), Ini("IRC", "UserInfo")},
    {S_(DefaultQuitMessage), T("VELORA"), kCopied, RegFallback("User", "DefaultQuitMessage", 0),
     Ini("IRC", "DefaultQuitMessage")},

    // WWW and Telephony.
    {S_(Browser), N(0), kCopied, Reg("WWW", "Browser"), Ini("Browser", "Browser")},
    {S_(BrowserPath), Made(DefaultBrowserPath), kCopied, Reg("WWW", "BrowserPath"), Ini("Browser", "BrowserPath")},
    {S_(IsAutoOpen), N(0), kCopied, Reg("WWW", "IsAutoOpen", kFlag, RegMissing::Current, RegAfter::NonZeroIsOne),
     Ini("Browser", "AutoOpenURL")},
    {S_(IsNotOpenPrivURL), N(0), kCopied,
     Reg("WWW", "IsNotOpenPrivURL", kFlag, RegMissing::Current, RegAfter::NonZeroIsOne),
     Ini("Browser", "NotOpenPrivURL")},
    {S_(IsNewWindow), N(0), kCopied,
     Reg("WWW", "IsNewWindow", RegForm::Value, RegMissing::Current, RegAfter::OneOrTwoElseZero),
     Ini("Browser", "NewWindow")},
    {S_(IsIgnoreOwnURL), N(0), kCopied, Reg("WWW", "IsIgnoreOwnURL"), Ini("Browser", "IgnoreOwnURL")},
    {S_(IsIPhone), N(0), kCopied, Reg("Telephony", "IsIPhone", RegForm::Value, kRegDefault), Ini("Browser", "IPhone")},
    {S_(IPhonePath), T("c:\\Program Files\\VocalTec\\Internet Phone\\iphone4.exe"), kCopied,
     Reg("Telephony", "IPhonePath", RegForm::Value, kRegDefault), Ini("Browser", "IPhonePath")},
    {S_(NMeetingPath), T("c:\\Program Files\\NetMeeting\\conf.exe"), kCopied,
     Reg("Telephony", "NMeetingPath", RegForm::Value, kRegDefault), Ini("Browser", "NetMeetingPath")},

    // System: buffers, history and the window.
    {S_(MaxBufferSize), N(30000), kCopied, Reg("System", "MaxBufferSize"), Ini("System", "MaxBufferSize")},
    {S_(ThresholdBufferSize), N(15000), kCopied, Reg("System", "ThresholdBufferSize"),
     Ini("System", "ThresholdBufferSize")},
    {S_(MaxHistory), N(30), kCopied, Reg("System", "MaxHistory"), Ini("System", "MaxHistory")},
    {S_(PasteConfirm), N(1), kCopied, Reg("System", "PasteConfirm"), Ini("System", "PasteConfirm")},
    {S_(ShowCmd), N(1), kKept, RegFallback("System", "ShowCmd", 1, RegAfter::ZeroIsDefault), kNoIni},
    {S_(Left), N(0), kCopied, RegFallback("System", "Left", 0), Ini("System", "Left")},
    {S_(Top), N(0), kCopied, RegFallback("System", "Top", 0), Ini("System", "Top")},
    {S_(Width), N(400), kCopied, RegFallback("System", "Width", 400), Ini("System", "Width")},
    {S_(Height), N(400), kCopied, RegFallback("System", "Height", 400), Ini("System", "Height")},
    {S_(MemberViewX), N(100), kCopied, RegFallback("System", "MemberViewX", 100), Ini("System", "MemberViewX")},
    {S_(MemberViewY), N(150), kCopied, RegFallback("System", "MemberViewY", 150), Ini("System", "MemberViewY")},
    {S_(CmdViewX), N(300), kCopied, RegFallback("System", "CmdViewX", 300), Ini("System", "CmdViewX")},
    {S_(CmdViewY), N(200), kCopied, RegFallback("System", "CmdViewY", 200), Ini("System", "CmdViewY")},
    {S_(OtherViewY), N(100), kCopied, RegFallback("System", "OtherViewY", 0), Ini("System", "OtherViewY")},
    {S_(ChannelViewY), N(150), kCopied, RegFallback("System", "ChannelViewY", 0), Ini("System", "ChannelViewY")},
    {S_(PlacementApplied), N(0), kCopied, kNoReg, kNoIni},

    // Log folders.
    {S_(AutoChannelLogSave), N(0), kCopied, Reg("AutoSave", "Channel"), Ini("Directory", "AutoChannelLogSave")},
    {S_(ChannelLogsDir), T(""), kCopied, Reg("LogDirectory", "Channel"), Ini("Directory", "ChannelLogsDir")},
    {S_(AutoURLLogSave), N(0), kCopied, Reg("AutoSave", "URL"), Ini("Directory", "AutoURLLogSave")},
    {S_(URLLogsDir), T(""), kCopied, Reg("LogDirectory", "URL"), Ini("Directory", "URLLogsDir")},
    {S_(DCCReceiveDir), Made(GetDefaultDccFolderPath), kCopied, Reg("LogDirectory", "DCC"),
     Ini("Directory", "DCCReceiveDir")},
    {S_(AutoConsoleLogSave), N(0), kCopied, Reg("AutoSave", "Console"), Ini("Directory", "AutoConsoleLogSave")},

    // POPUPS.
    {S_(pm), Made(DefaultMainPopupText), kCopied, Reg("POPUPS", "pm", RegForm::Lines),
     Ini("PopUpMain", "line", IniForm::Lines)},
    {S_(pmu), Made(DefaultUserPopupText), kCopied, Reg("POPUPS", "pmu", RegForm::Lines),
     Ini("PopUpUser", "line", IniForm::Lines)},
    {S_(pmuodc), T("/whois $0"), kCopied,
     Reg("POPUPS", "pmuodc", RegForm::Value, RegMissing::Current, RegAfter::EmptyIsDefault),
     Ini("PopUpUser", "DoubleClick")},
    {S_(pmc), Made(DefaultChannelPopupText), kCopied, Reg("POPUPS", "pmc", RegForm::Lines),
     Ini("PopUpChannel", "line", IniForm::Lines)},
    {S_(pmcodc), T("/join $0"), kCopied,
     Reg("POPUPS", "pmcodc", RegForm::Value, RegMissing::Current, RegAfter::EmptyIsDefault),
     Ini("PopUpChannel", "DoubleClick")},

    // BEEP: the file puts the keywords first, the registry last.
    {S_(Keywords), kNoDefault, kCopied, kNoReg, Ini("KeyWord", "line", IniForm::QuotedLines)},
    {S_(Beep), N(0), kCopied, Reg("BEEP", "Switch", kFlag), Ini("KeyWord", "Beep")},
    {S_(UseWaveFile), N(0), kCopied, Reg("BEEP", "UseWaveFile", kFlag), Ini("KeyWord", "UseWaveFile")},
    {S_(WaveFileName), T(""), kCopied, Reg("BEEP", "WaveFileName"), Ini("KeyWord", "WaveFilePath")},
    {S_(Raise), N(0), kCopied, Reg("BEEP", "Raise"), Ini("KeyWord", "Raise")},
    {S_(Deiconify), N(0), kCopied, Reg("BEEP", "Deiconify"), Ini("KeyWord", "Deiconify")},
    {S_(FlashWindow), N(0), kCopied, Reg("BEEP", "FlashWindow"), Ini("KeyWord", "FlashWindow")},
    {S_(BeepIgnoreCase), N(0), kCopied, Reg("BEEP", "IgnoreCase"), Ini("KeyWord", "BeepIgnoreCase")},
    {S_(Keywords), kNoDefault, kCopied, RegList("BEEP", "bs", RegForm::Keywords, "bknum"), kNoIni},

    // Font.
    {S_(Font.lfHeight), N(-19), kCopied, Reg("Font", "Height"), Ini("Font", "Height")},
    {S_(Font.lfWeight), N(400), kCopied, Reg("Font", "Weight"), Ini("Font", "Weight")},
    {S_(Font.lfItalic), N(0), kCopied, Reg("Font", "Italic"), Ini("Font", "Italic")},
    {S_(Font.lfUnderline), N(0), kCopied, Reg("Font", "Underline"), Ini("Font", "Underline")},
    {S_(Font.lfCharSet), N(SHIFTJIS_CHARSET), kCopied, Reg("Font", "CharSet"), Ini("Font", "CharSet")},
    {S_(Font.lfPitchAndFamily), N(0), kCopied, Reg("Font", "PitchAndFamily"), Ini("Font", "PitchAndFamily")},
    {S_(Font.lfFaceName), T("System"), kCopied, Reg("Font", "FaceName"),
     Ini("Font", "FaceName", IniForm::Value, IniMissing::EmptyKeeps)},

    // Color; the file keeps the first six in [DisplayStyle] with the window colours.
    {S_(UseTimestamp), N(1), kCopied, Reg("Color", "UseTimestamp", kFlag), Ini("DisplayStyle", "UseTimeStamp")},
    {S_(crTime), N(0xFF0000), kCopied, Reg("Color", "Time", kColor), Ini("DisplayStyle", "crTime")},
    {S_(UseNickColor), N(0), kCopied, Reg("Color", "UseNickColor", kFlag), Ini("DisplayStyle", "UseNickColor")},
    {S_(crNick), N(0), kCopied, Reg("Color", "Nick", kColor), Ini("DisplayStyle", "crNick")},
    {S_(UseDefaultColor), N(0), kCopied, Reg("Color", "UseDefaultColor", kFlag), Ini("DisplayStyle", "UseDefaultColor")},
    {S_(crDefault), N(0), kCopied, Reg("Color", "Default", kColor), Ini("DisplayStyle", "crDefault")},
    {S_(bUseJOINColor), N(0), kCopied, Reg("Color", "bUseJOINColor"), Ini("Color", "UseJoinColor")},
    {S_(crJOINColor), N(0), kCopied, Reg("Color", "crJOINColor"), Ini("Color", "crJoin")},
    {S_(bUsePARTColor), N(0), kCopied, Reg("Color", "bUsePARTColor"), Ini("Color", "UsePartColor")},
    {S_(crPARTColor), N(0), kCopied, Reg("Color", "crPARTColor"), Ini("Color", "crPart")},
    {S_(bUseQUITColor), N(0), kCopied, Reg("Color", "bUseQUITColor"), Ini("Color", "UseQuitColor")},
    {S_(crQUITColor), N(0), kCopied, Reg("Color", "crQUITColor"), Ini("Color", "crQuit")},
    {S_(bUseNICKColor), N(0), kCopied, Reg("Color", "bUseNICKColor"), Ini("Color", "UseNickColor")},
    {S_(crNICKColor), N(0), kCopied, Reg("Color", "crNICKColor"), Ini("Color", "crNick")},
    {S_(bUseTOPICColor), N(0), kCopied, Reg("Color", "bUseTOPICColor"), Ini("Color", "UseTopicColor")},
    {S_(crTOPICColor), N(0), kCopied, Reg("Color", "crTOPICColor"), Ini("Color", "crTopic")},
    {S_(bUseNAMESColor), N(0), kCopied, Reg("Color", "bUseNAMESColor"), Ini("Color", "UseNamesColor")},
    {S_(crNAMESColor), N(0), kCopied, Reg("Color", "crNAMESColor"), Ini("Color", "crNames")},
    {S_(bUseMODEColor), N(0), kCopied, Reg("Color", "bUseMODEColor"), Ini("Color", "UseMODEColor")},
    {S_(crMODEColor), N(0), kCopied, Reg("Color", "crMODEColor"), Ini("Color", "crMODE")},
    {S_(bUseKICKColor), N(0), kCopied, Reg("Color", "bUseKICKColor"), Ini("Color", "UseKICKColor")},
    {S_(crKICKColor), N(0), kCopied, Reg("Color", "crKICKColor"), Ini("Color", "crKick")},
    {S_(bUseINVITEColor), N(0), kCopied, Reg("Color", "bUseINVITEColor"), Ini("Color", "UseInviteColor")},
    {S_(crINVITEColor), N(0), kCopied, Reg("Color", "crINVITEColor"), Ini("Color", "crINVITE")},
    {S_(bUseNOTIFYColor), N(0), kCopied, Reg("Color", "bUseNOTIFYColor"), Ini("Color", "UseNotifyColor")},
    {S_(crNOTIFYColor), N(0), kCopied, Reg("Color", "crNOTIFYColor"), Ini("Color", "crNOTIFY")},
    // The registry has PRIVMSG before NOTICE, the file NOTICE before PRIVMSG.
    {S_(bUsePRIVMSGColor), N(0), kCopied, Reg("Color", "bUsePRIVMSGColor"), kNoIni},
    {S_(crPRIVMSGColor), N(0), kCopied, Reg("Color", "crPRIVMSGColor"), kNoIni},
    {S_(bUseNOTICEColor), N(0), kCopied, Reg("Color", "bUseNOTICEColor"), Ini("Color", "UseNOTICEColor")},
    {S_(crNOTICEColor), N(0), kCopied, Reg("Color", "crNOTICEColor"), Ini("Color", "crNOTICE")},
    {S_(bUsePRIVMSGColor), N(0), kCopied, kNoReg, Ini("Color", "UsePRIVMSGColor")},
    {S_(crPRIVMSGColor), N(0), kCopied, kNoReg, Ini("Color", "crPRIVMSG")},
    {S_(UseWindowsColor), N(1), kCopied, Reg("Color", "UseWindowsColor"), Ini("DisplayStyle", "UseWindowsColor")},
    {S_(TextColor), N(0), kCopied, Reg("Color", "TextColor"), Ini("DisplayStyle", "crText")},
    {S_(BackgroundColor), N(0xFFFFFF), kCopied, Reg("Color", "BackgroundColor"), Ini("DisplayStyle", "crBackground")},

    // Style.
    {S_(IsDisplayJoin), N(0), kCopied,
     Reg("Style", "IsDisplayJoin", RegForm::Value, RegMissing::Current, RegAfter::NonZeroIsOne),
     Ini("Style", "NotDisplay")},
    {S_(IsCurrentOnCommand), N(1), kCopied, Reg("Style", "IsCurrentOnCommand"), Ini("Style", "InputWindow")},
    {S_(HideChannelName), N(1), kCopied, Reg("Style", "HideChannelName"), Ini("Style", "HideChannelName")},
    {S_(HideInitialMessage), N(0), kCopied, Reg("Style", "HideInitialMessage"), Ini("Style", "HIdeInitialMessage")},
    {S_(AutoFreezeMode), N(1), kCopied, Reg("Style", "AutoFreezeMode"), Ini("Style", "AutoFreezeMode")},
    {S_(IgnoreTextAttributes), N(0), kCopied, Reg("Style", "IgnoreTextAttributes"), Ini("Style", "IgnoreTextAttributes")},
    {S_(MemberListViewModeStartPos), N(0), kCopied, Reg("Style", "MemberListViewModeStartPos"),
     Ini("Style", "MemberListViewMode")},
    {S_(ChannelListViewModeStartPos), N(1), kCopied, Reg("Style", "ChannelListViewModeStartPos"),
     Ini("Style", "ChannelListViewMode")},
    {S_(UseMemberIcon), N(1), kCopied, Reg("Style", "UseMemberIcon"), Ini("Style", "UseMemberIcon")},
    {S_(UseChannelIcon), N(1), kCopied, Reg("Style", "UseChannelIcon"), Ini("Style", "UseChannelIcon")},
    {S_(UserListAutoSort), N(1), kCopied, Reg("Style", "UserListAutoSort"), Ini("Style", "UserListAutoSort")},
    {S_(TopMost), N(0), kCopied, Reg("Style", "TopMost"), Ini("Style", "TopMost")},
    {S_(UseSystemMenu), N(0), kCopied, Reg("Style", "UseSystemMenu"), Ini("Style", "UseSystemMenu")},
    {S_(UserViewSort), N(0), kCopied, Reg("Style", "UserViewSort"), Ini("DisplayStyle", "UserViewSort")},
    {S_(ChannelViewSort), N(0), kCopied, Reg("Style", "ChannelViewSort"), Ini("DisplayStyle", "ChannelViewSort")},

    {S_(EventSwitch), kNoDefault, kCopied, RegGroup("EventSwitch"), Ini("EventSwitch", nullptr, IniForm::Section)},
    {S_(NotifyList), kNoDefault, kCopied, RegGroup("NOTIFY"), Ini("Notify", nullptr, IniForm::Section)},

    // ChannelAlias and ChannelRegister.
    {S_(DefaultMask), T("*.jp"), kCopied, Reg("ChannelAlias", "DefaultMask"),
     Ini("ChannelAlias", "ChannelAliasDefaultMask")},
    {S_(HostChannel), kNoDefault, kCopied, RegList("ChannelAlias", "HostChannel", RegForm::Counted, "HostChannelNum"),
     Ini("ChannelAlias", "hostchannel", IniForm::PairFirst)},
    {S_(NetworkChannel), kNoDefault, kCopied,
     RegList("ChannelAlias", "NetworkChannel", RegForm::Counted, "NetworkChannelNum"),
     Ini("ChannelAlias", "networkchannel", IniForm::PairSecond)},
    {S_(RegisteredChannels), kNoDefault, kCopied, Reg("ChannelRegister", "RegChannel", RegForm::Slots),
     Ini("ChannelAlias", "channelnum", IniForm::Slots)},

    // The columns close the System group; the file has them in [ViewItem].
    {S_(UserColumns), kNoDefault, kCopied, Reg("System", "u", RegForm::Columns), Ini("ViewItem", "u", IniForm::Columns)},
    {S_(ChannelColumns), kNoDefault, kCopied, Reg("System", "c", RegForm::Columns),
     Ini("ViewItem", "c", IniForm::Columns)},

    {S_(ChannelDB), kNoDefault, kKept, RegGroup("ChannelDB"), Ini("ChannelDB", nullptr, IniForm::Section)},

    // Ignore.
    {S_(IgnoreCTCPDCCCHAT), N(0), kCopied, Reg("Ignore", "IgnoreCTCPDCCCHAT", RegForm::Value, kRegDefault),
     Ini("DCC", "IgnoreCTCPDCCCHAT")},
    {S_(IgnoreCTCPDCCSEND), N(0), kCopied, Reg("Ignore", "IgnoreCTCPDCCSEND", RegForm::Value, kRegDefault),
     Ini("DCC", "IgnoreCTCPDCCSEND")},
    {S_(UseDCCAutoIgnore), N(1), kCopied, Reg("Ignore", "UseDCCAutoIgnore"), Ini("DCC", "UseDCCAutoIgnore")},
    // The masks the user keeps in the ignore-list editor; a copy of a setting starts without.
    {S_(IgnoreMasks), kNoDefault, kKept, RegList("Ignore", "IgnoreMask", RegForm::Counted, "IgnoreMaskNum"), kNoIni},

    // Details: SOCKS, the code and NAT.
    {S_(bUseSocks), N(0), kCopied, Reg("Details", "bUseSocks"), Ini("Socks", "UseSocks")},
    {S_(SocksVersion), N(0), kCopied, Reg("Details", "Version"), Ini("Socks", "SocksVersion")},
    {S_(SocksServer), T(""), kCopied, Reg("Details", "Server"), Ini("Socks", "SocksServer")},
    {S_(SocksPortNum), T("1080"), kCopied, Reg("Details", "PortNum"), Ini("Socks", "SocksPortNum")},
    {S_(SJIS), N(0), kCopied, Reg("Details", "SJIS"), Ini("CODE", "UseSJIS")},
    {S_(bUseNat), N(0), kCopied, Reg("Details", "bUseNat"), Ini("NAT", "UseNAT")},
    {S_(NatIP), N(0), kCopied, Reg("Details", "NatIP", RegForm::Value, kRegDefault), Ini("NAT", "NatIP")},
    {S_(NatPort), N(0), kCopied, Reg("Details", "NatPort", RegForm::Value, kRegDefault), Ini("NAT", "NatPort")},

    // Script lists: Service, WF and ScriptDetail.
    {S_(ServiceFiles), kNoDefault, kCopied, RegList("Service", "bs", RegForm::Counted, "bknum"),
     Ini("Script", "servicefile", IniForm::PairFirst)},
    {S_(ActiveServices), kNoDefault, kCopied, RegList("Service", "ba", RegForm::CountedShared, "bknum", "on"),
     Ini("Script", "ActiveService", IniForm::PairSecond)},
    {S_(WritableFiles), kNoDefault, kCopied, RegList("WF", "bs", RegForm::Counted, "bknum"),
     Ini("Script", "writablefile", IniForm::List)},
    {S_(InitGlobal), N(0), kCopied, Reg("ScriptDetail", "InitGlobal"), Ini("Script", "InitGlobalFirst")},

    // CTCP switches that live only as long as the setting.
    {S_(CtcpAutoReply), N(1), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPAll), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPACTION), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPVERSION), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPPING), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPTIME), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPCLIENTINFO), N(0), kCopied, kNoReg, kNoIni},
    {S_(IgnoreCTCPUSERINFO), N(0), kCopied, kNoReg, kNoIni},
};

// The switches inside CEventSwitch, one row each, with that class as owner. The setting table has
// just one row for the whole object, and the group and section name EventSwitch must agree between
// the two. Registry names follow the members, file names do not: bPRIVBeep is PrivBeep in the
// file. Three switches start as 1: bMODEHideKeyword, bCONNECTUseFloodProtection and
// bCONNECTUseAutoNickSelect.
const CSettingField kEventSwitchFields[] = {
    {E_(bJOINShowUserHost), N(0), kCopied, Reg("EventSwitch", "bJOINShowUserHost"),
     Ini("EventSwitch", "JoinShowUserHost")},
    {E_(bPRIVDoNotAutoActive), N(0), kCopied, Reg("EventSwitch", "bPRIVDoNotAutoActive"),
     Ini("EventSwitch", "PrivDoNotAutoActive")},
    {E_(bPRIVBeep), N(0), kCopied, Reg("EventSwitch", "bPRIVBeep"), Ini("EventSwitch", "PrivBeep")},
    {E_(bPRIVBeepUseWave), N(0), kCopied, Reg("EventSwitch", "bPRIVBeepUseWave"), Ini("EventSwitch", "PrivBeepUseWave")},
    {E_(PRIVBeepWaveFilePath), T(""), kCopied, Reg("EventSwitch", "PRIVBeepWaveFilePath"),
     Ini("EventSwitch", "PrivBeepWaveFilePath")},
    {E_(bINVITEAutoJoin), N(0), kCopied, Reg("EventSwitch", "bINVITEAutoJoin"), Ini("EventSwitch", "InviteAutoJoin")},
    {E_(bMODEHideKeyword), N(1), kCopied, Reg("EventSwitch", "bMODEHideKeyword"), Ini("EventSwitch", "ModeHideKeyword")},
    {E_(bCONNECTAutoReconnect), N(0), kCopied, Reg("EventSwitch", "bCONNECTAutoReconnect"),
     Ini("EventSwitch", "AutoReconnect")},
    {E_(bCONNECTUseFloodProtection), N(1), kCopied, Reg("EventSwitch", "bCONNECTUseFloodProtection"),
     Ini("EventSwitch", "UseFloodProtection")},
    {E_(bCONNECTDontRemoveBufferOnClose), N(0), kCopied, Reg("EventSwitch", "bCONNECTDontRemoveBufferOnClose"),
     Ini("EventSwitch", "DontRemoveBufferOnClose")},
    {E_(bCONNECTUseAutoNickSelect), N(1), kCopied, Reg("EventSwitch", "bCONNECTUseAutoNickSelect"),
     Ini("EventSwitch", "UseAutoNickSelect")},
    {E_(CONNECTNickSelectSchema), N(0), kCopied, Reg("EventSwitch", "CONNECTNickSelectSchema"),
     Ini("EventSwitch", "NickSelectSchema")},
    {E_(bEXITHideConfirmExitDialog), N(0), kCopied, Reg("EventSwitch", "bEXITHideConfirmExitDialog"),
     Ini("EventSwitch", "HideConfirmExitDialog")},
    {E_(bEXITHideKeywordContextDialog), N(0), kCopied, Reg("EventSwitch", "bEXITHideKeywordContextDialog"),
     Ini("EventSwitch", "HideKeywordConfirm")},
};

#undef S_
#undef E_
#undef VELORA_FIELD

// Copies one member between two owners through the same accessor. T must be the type behind the
// row's tag; the compiler cannot check this, so each case below has to name the matching one.
template <class T>
void Assign(const CSettingField& f, void* target, const void* source)
{
    f.Of<T>(target) = f.Of<T>(source);
}

} // namespace

std::string CSettingField::DefaultText() const
{
    // A function wins over a fixed text.
    if (def.make)
        return def.make();
    // Rows with a number or without a default have a null text, and building a std::string from a
    // null pointer is undefined, so they give an empty one.
    return def.text ? def.text : "";
}

std::span<const CSettingField> SettingFields()
{
    // The span points at the static array and owns nothing. Its length comes from the array, so a
    // new row needs no count to be changed.
    return kSettingFields;
}

std::span<const CSettingField> EventSwitchFields()
{
    // Rows for CEventSwitch objects; passing a CSetting with them would misread its memory.
    return kEventSwitchFields;
}

// Sets the members of a new object to their defaults, whatever the copy flag says. For Port the
// tag is Int, so 6667 is cast to int and stored through the accessor. Values already in the object
// are overwritten, so this belongs before anything is loaded into it.
void ApplyFieldDefaults(std::span<const CSettingField> table, void* owner)
{
    for (const CSettingField& f : table) {
        switch (f.type) {
        case FieldType::Int:
            f.Of<int>(owner) = static_cast<int>(f.def.number);
            break;
        case FieldType::Dword:
            f.Of<DWORD>(owner) = static_cast<DWORD>(f.def.number);
            break;
        case FieldType::Byte:
            // The value has to fit 0 to 255; SHIFTJIS_CHARSET, the largest used for the font, is
            // 128.
            f.Of<BYTE>(owner) = static_cast<BYTE>(f.def.number);
            break;
        case FieldType::Text:
            // Functions given with Made run here, so each new setting looks up its browser and
            // folder again.
            f.Of<std::string>(owner) = f.DefaultText();
            break;
        case FieldType::FaceName:
            SetFaceName(f.Of<FaceNameChars>(owner), f.DefaultText());
            break;
        // A new kind without a case of its own ends up here silently and keeps the value it was
        // constructed with. The CSetting constructor fills its column lists after this call.
        default:
            break;  // objects and lists construct themselves
        }
    }
}

// Copies the rows marked kCopied from one object to another of the same class. Members without a
// row are not touched, so a new field that a copy should carry needs one.
void CopyFields(std::span<const CSettingField> table, void* target, const void* source)
{
    // Keeps the nested CopyFrom calls below from being given one object as both source and target.
    if (target == source)
        return;
    for (const CSettingField& f : table) {
        if (!f.copied)
            continue;
        // Has a case for every tag TypeOf can give and no default branch; a copied row with an
        // unhandled kind would be passed over.
        switch (f.type) {
        case FieldType::Int:
            Assign<int>(f, target, source);
            break;
        case FieldType::Dword:
            Assign<DWORD>(f, target, source);
            break;
        case FieldType::Byte:
            Assign<BYTE>(f, target, source);
            break;
        case FieldType::Text:
            Assign<std::string>(f, target, source);
            break;
        case FieldType::FaceName:
            // Goes through a string, so the name ends at the source's terminator and the rest of
            // the target is zeroed; bytes behind the terminator are not carried along.
            SetFaceName(f.Of<FaceNameChars>(target), GetFaceName(f.Of<FaceNameChars>(source)));
            break;
        case FieldType::StringList:
            Assign<CStringList>(f, target, source);
            break;
        case FieldType::ServerList:
            Assign<CServerList>(f, target, source);
            break;
        case FieldType::Columns: {
            // Entry by entry: both lists keep their length.
            CColumnList& to = f.Of<CColumnList>(target);
            const CColumnList& from = f.Of<CColumnList>(source);
            // The shorter list sets the limit. With six entries in the target and four in the
            // source, the first four are replaced and the last two stay.
            for (std::size_t i = 0; i < to.size() && i < from.size(); ++i)
                to[i] = from[i];
            break;
        }
        case FieldType::Slots:
            // Replaces all slots at once, so a slot that is empty in the source becomes empty in
            // the target.
            Assign<std::array<std::string, kRegisteredChannelSlots>>(f, target, source);
            break;
        case FieldType::EventSwitch:
            // The object decides for itself what a copy takes over; its single row here just says
            // that it takes part.
            f.Of<CEventSwitch>(target).CopyFrom(f.Of<CEventSwitch>(source));
            break;
        case FieldType::NotifyList:
            f.Of<CNotifyList>(target).CopyFrom(f.Of<CNotifyList>(source));
            break;
        case FieldType::ChannelDB:
            f.Of<CChannelDB>(target).CopyFrom(f.Of<CChannelDB>(source));
            break;
        }
    }
}
