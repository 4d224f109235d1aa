// Shared by the setting tests: a setting with every field of the field table away from its
// constructor value, and texts of the fields through the table, to compare settings whole.
#pragma once

#include <QFile>
#include <sstream>
#include <string>

#include "settings/setting.h"
#include "settings/settingfields.h"
#include "platform/sjis.h"

// Supplies the setting tests with one richly filled CSetting and with functions that turn settings
// into text, so that whole settings can be compared as strings and a failure shows the field.
// FillEveryField assigns the members by hand, while the describing functions walk the field table
// and choose rows by the store that carries them. The two halves must stay in step: a row added to
// the table also needs a value in the fill, different from its constructor value. Text is held in
// Shift-JIS, so Japanese literals and fixture files are converted on the way in.
inline std::string J(const char* utf8)
{
    return Utf8ToSjis(utf8);
}

// Fixed values, so that the expected files can be written out by hand. Numbers differ from
// each other where the stores keep them as they are, so that two keys swapped show.
inline void FillEveryField(CSetting& s, const std::string& name)
{
    s.Name = name;
    s.HostName = "irc.example.net";
    s.Port = 6697;
    s.Nick = J("ニック");
    s.Password = "pass word";
    s.AutoJoinChannel = "#one\r\n" + J("#日本") + "\r\n";
    s.AutoConnectOnBoot = 1;
    s.RotateServers = 1;
    // Cleared before adding, because AddServer appends and the setting passed in may already have
    // servers.
    s.ServerList = {};
    s.ServerList.AddServer("a.example", 6667);
    s.ServerList.AddServer("irc.example.net", 6697);
    s.RealName = J("山田 太郎");
    s.UID = "user@example.net";
    s.UserInfo = J("ユーザ情報");
    s.DefaultQuitMessage = "bye";

    s.Browser = 2;
    s.BrowserPath = "/usr/bin/browser";
    s.IsAutoOpen = 1;
    s.IsNotOpenPrivURL = 1;
    s.IsNewWindow = 2;
    s.IsIgnoreOwnURL = 3;
    s.IsIPhone = 1;
    s.IPhonePath = "iphone.exe";
    s.NMeetingPath = "conf.exe";

    s.MaxBufferSize = 40000;
    s.ThresholdBufferSize = 20000;
    s.MaxHistory = 55;
    s.PasteConfirm = 0;
    s.ShowCmd = 3;
    // A negative position, so that a store which loses the sign shows.
    s.Left = -5;
    s.Top = 7;
    s.Width = 801;
    s.Height = 602;
    s.MemberViewX = 111;
    s.MemberViewY = 122;
    s.CmdViewX = 333;
    s.CmdViewY = 144;
    s.OtherViewY = 155;
    s.ChannelViewY = 166;
    s.PlacementApplied = 1;

    s.AutoChannelLogSave = 1;
    s.ChannelLogsDir = J("C:\\ログ\\表");  // trail bytes 0x5C
    s.AutoURLLogSave = 2;
    s.URLLogsDir = "/logs/url";
    s.DCCReceiveDir = "/dcc";
    s.AutoConsoleLogSave = 3;

    s.pm = "A:/a\r\n" + J("表示:/b") + "\r\n";
    s.pmu = "U:/u\r\n";
    s.pmuodc = "/query $0";
    s.pmc = "C:/c\r\n";
    s.pmcodc = "/part $0";

    // The first keyword has blanks at both ends, which survive in a file only if the writer quotes
    // it.
    s.Keywords = {" spam ", J("表示")};
    s.Beep = 1;
    s.UseWaveFile = 1;
    s.WaveFileName = "beep.wav";
    s.Raise = 5;
    s.Deiconify = 6;
    s.FlashWindow = 7;
    s.BeepIgnoreCase = 8;

    s.Font.lfHeight = -13;
    s.Font.lfWeight = 700;
    s.Font.lfItalic = 1;
    s.Font.lfUnderline = 2;
    s.Font.lfCharSet = 3;
    s.Font.lfPitchAndFamily = 49;
    SetFaceName(s.Font, J("ＭＳ ゴシック"));

    s.UseTimestamp = 0;
    s.crTime = 0xFFFFFFFFu;  // the signed text "-1"
    s.UseNickColor = 1;
    s.crNick = 0x0000FF;
    s.UseDefaultColor = 1;
    s.crDefault = 0x00FF00;
    // Counting from 2 keeps the flags away from 0 and 1 and makes them all different: JOIN gets 2
    // and 0x100, PART 3 and 0x101, and so on up to PRIVMSG with 13 and 0x10B.
    int use = 2;
    COLORREF color = 0x100;
    // The first element is spelled std::pair and gives the list its type; the bare braces after it
    // depend on that, so it has to stay first.
    for (auto [flag, c] : {std::pair{&s.bUseJOINColor, &s.crJOINColor}, {&s.bUsePARTColor, &s.crPARTColor},
                           {&s.bUseQUITColor, &s.crQUITColor}, {&s.bUseNICKColor, &s.crNICKColor},
                           {&s.bUseTOPICColor, &s.crTOPICColor}, {&s.bUseNAMESColor, &s.crNAMESColor},
                           {&s.bUseMODEColor, &s.crMODEColor}, {&s.bUseKICKColor, &s.crKICKColor},
                           {&s.bUseINVITEColor, &s.crINVITEColor}, {&s.bUseNOTIFYColor, &s.crNOTIFYColor},
                           {&s.bUseNOTICEColor, &s.crNOTICEColor}, {&s.bUsePRIVMSGColor, &s.crPRIVMSGColor}}) {
        *flag = use++;
        *c = color++;
    }
    s.UseWindowsColor = 0;
    s.TextColor = 0x010203;
    s.BackgroundColor = 0xFFFFFE;

    s.IsDisplayJoin = 1;  // read back as 0 or 1
    // The fourteen fields get 2 to 15 in this order. The expected files contain these numbers, so
    // a new field belongs at the end, where it does not shift the others.
    int style = 2;
    for (int* f : {&s.IsCurrentOnCommand, &s.HideChannelName, &s.HideInitialMessage, &s.AutoFreezeMode,
                   &s.IgnoreTextAttributes, &s.MemberListViewModeStartPos, &s.ChannelListViewModeStartPos,
                   &s.UseMemberIcon, &s.UseChannelIcon, &s.UserListAutoSort, &s.TopMost, &s.UseSystemMenu,
                   &s.UserViewSort, &s.ChannelViewSort})
        *f = style++;

    CEventSwitch& e = s.EventSwitch;
    // The same scheme with 2 to 14 for the thirteen numbers; the wave file path is text and
    // follows separately.
    int event = 2;
    for (int* f : {&e.bJOINShowUserHost, &e.bPRIVDoNotAutoActive, &e.bPRIVBeep, &e.bPRIVBeepUseWave,
                   &e.bINVITEAutoJoin, &e.bMODEHideKeyword, &e.bCONNECTAutoReconnect, &e.bCONNECTUseFloodProtection,
                   &e.bCONNECTDontRemoveBufferOnClose, &e.bCONNECTUseAutoNickSelect, &e.CONNECTNickSelectSchema,
                   &e.bEXITHideConfirmExitDialog, &e.bEXITHideKeywordContextDialog})
        *f = event++;
    e.PRIVBeepWaveFilePath = "priv.wav";

    s.NotifyList.bUseNotify = 1;
    s.NotifyList.nFrequency = 45000;
    // The entries are emptied first for the same reason as the server list: Add appends.
    s.NotifyList.m_entries.RemoveAll();
    s.NotifyList.Add(J("友達"), 1, "friend.wav");
    s.NotifyList.Add("other", 0, "");

    s.DefaultMask = "*.fi";
    // Both alias lists have two entries on purpose, since the file export leaves out all pairs
    // when the lengths differ. The script lists below follow the same rule.
    s.HostChannel = {J("ロビー"), "talk"};
    s.NetworkChannel = {"#lobby:*.fi", "#talk"};
    // All slots are emptied, then a low, a middle and the last index are set. The gaps show
    // whether empty slots keep their place.
    s.RegisteredChannels = {};
    s.RegisteredChannels[1] = "#one";
    s.RegisteredChannels[5] = "#five";
    s.RegisteredChannels[19] = "#last";

    // The kinds are in mixed order, so a store that ignores them and keeps the default order is
    // noticed. Visibility alternates 0, 1, 0 and so on, and the widths run from 50 to 55. The loop
    // writes to existing elements, so it relies on the six columns the constructor provides.
    const int userKinds[] = {COLUMN_REALNAME, COLUMN_ICONPATH, COLUMN_USERID, COLUMN_HOST, COLUMN_SERVER, COLUMN_NICKNAME};
    for (int i = 0; i < 6; ++i)
        s.UserColumns[i] = CListColumnInfo(userKinds[i], i % 2, 50 + i);
    const int channelKinds[] = {COLUMN_ICONPATH, COLUMN_MODE, COLUMN_TOPIC, COLUMN_USERNUMBER, COLUMN_CHANNELNAME};
    // Alternation starts at 1 here and the widths run from 60 to 64, so the two column lists
    // cannot be confused.
    for (int i = 0; i < 5; ++i)
        s.ChannelColumns[i] = CListColumnInfo(channelKinds[i], (i + 1) % 2, 60 + i);

    // Time stamps past the expiry: the entries are written, not expired.
    s.ChannelDB.RemoveAll();
    s.ChannelDB.Remember(J("#秘密"), "+snt", "k3y");
    s.ChannelDB.Remember("#plain", "+n", "");
    // The entries get 2000000000 and 2000000001, which still fit a signed 32-bit number. Fixed
    // stamps also keep the written files independent of the clock.
    int stamp = 2000000000;
    for (CChannelDBEntry& d : s.ChannelDB)
        d.m_timeStamp = stamp++;

    s.IgnoreCTCPDCCCHAT = 1;
    s.IgnoreCTCPDCCSEND = 2;
    s.UseDCCAutoIgnore = 0;
    s.IgnoreMasks = {"troll!*@*", "*!*@spam.example"};

    s.bUseSocks = 1;
    s.SocksVersion = 2;
    s.SocksServer = "socks.example";
    s.SocksPortNum = "1081";
    s.SJIS = 3;
    s.bUseNat = 4;
    // As a signed 32-bit number this is 3232235521 - 4294967296 = -1062731775.
    s.NatIP = 0xC0A80001u;  // "%d" in the file: negative
    s.NatPort = 4000;

    s.ServiceFiles = {"a.vsc", "b.vsc"};
    s.ActiveServices = {"off", "on"};
    s.WritableFiles = {"w.txt"};
    s.InitGlobal = 1;

    // Zero is the value that differs here, because the constructor sets 1.
    s.CtcpAutoReply = 0;
    for (int* f : {&s.IgnoreCTCPAll, &s.IgnoreCTCPACTION, &s.IgnoreCTCPVERSION, &s.IgnoreCTCPPING, &s.IgnoreCTCPTIME,
                   &s.IgnoreCTCPCLIENTINFO, &s.IgnoreCTCPUSERINFO})
        *f = 1;
    s.Changed = 1;
}

// The value of one row as text.
inline std::string DescribeField(const CSettingField& f, const void* owner)
{
    // The owner must be the struct the row belongs to: a CSetting for rows of SettingFields, a
    // CEventSwitch for rows of EventSwitchFields. The untyped pointer hides a mix-up from the
    // compiler.
    std::ostringstream o;
    auto list = [&o](const CStringList& l) {
        for (const std::string& x : l)
            o << x << "|";
    };
    // The row's type selects the C++ type the member is read as. A field type without a case here
    // gives empty text, and then two different values would compare as equal.
    switch (f.type) {
    case FieldType::Int:
        o << f.Of<int>(owner);
        break;
    case FieldType::Dword:
        o << f.Of<DWORD>(owner);
        break;
    case FieldType::Byte:
        // Converted to int, because a BYTE would be streamed as a character.
        o << int(f.Of<BYTE>(owner));
        break;
    case FieldType::Text:
        o << f.Of<std::string>(owner);
        break;
    case FieldType::FaceName:
        o << GetFaceName(f.Of<FaceNameChars>(owner));
        break;
    case FieldType::StringList:
    case FieldType::ServerList:
        list(f.Of<CStringList>(owner));
        break;
    case FieldType::Columns:
        for (const CListColumnInfo& c : f.Of<CColumnList>(owner))
            o << c.m_nKind << "/" << c.m_bVisible << "/" << c.m_nWidth << ";";
        break;
    case FieldType::Slots:
        for (const std::string& r : f.Of<std::array<std::string, kRegisteredChannelSlots>>(owner))
            o << r << ";";
        break;
    case FieldType::EventSwitch:
        // The nested struct has a table of its own, so the function calls itself with the address
        // of that struct as the new owner.
        for (const CSettingField& e : EventSwitchFields())
            o << e.member << "=" << DescribeField(e, &f.Of<CEventSwitch>(owner)) << ";";
        break;
    case FieldType::NotifyList: {
        const CNotifyList& n = f.Of<CNotifyList>(owner);
        o << n.bUseNotify << "," << n.nFrequency;
        for (const CNotifyEntry& ne : n.m_entries)
            o << "," << ne.m_strNotifyNick << "/" << ne.m_bExecWhois << "/" << ne.m_strWaveFilePath << "/"
              << ne.m_bOnline;
        break;
    }
    case FieldType::ChannelDB:
        for (const CChannelDBEntry& d : f.Of<CChannelDB>(owner))
            o << d.m_strName << "/" << d.m_strMode << "/" << d.m_strKey << "/" << d.m_timeStamp << ";";
        break;
    }
    return o.str();
}

// Selects which column of the field table decides whether a row is compared, as a field may be in
// one store and not in the other.
enum class Store { Registry, File };

// Every field the store carries, one line each, the name first.
inline std::string DescribeStoredFields(const CSetting& s, Store store)
{
    std::ostringstream o;
    // The name is added by hand because it is not a row of the table.
    o << "Name=" << s.Name << "\n";
    for (const CSettingField& f : SettingFields()) {
        const bool stored = store == Store::Registry ? f.reg.form != RegForm::None : f.ini.form != IniForm::None;
        if (stored)
            o << f.member << "=" << DescribeField(f, &s) << "\n";
    }
    return o.str();
}

// The state flags and what no store carries: after a load they hold their constructor values.
inline std::string DescribeUnstoredFields(const CSetting& s)
{
    std::ostringstream o;
    // The three flags are outside the table as well, so they are put in front.
    o << s.Changed << s.Connected << s.Temporary;
    // A row carried by even one of the stores is left out, so this text suits a check after a load
    // from either.
    for (const CSettingField& f : SettingFields())
        if (f.reg.form == RegForm::None && f.ini.form == IniForm::None)
            o << f.member << "=" << DescribeField(f, &s) << ";";
    return o.str();
}

// A file of tests/settings/data, written in UTF-8 with LF line ends, as the program writes it:
// Shift-JIS, and CR LF where crlf is set.
inline std::string ReadFixture(const char* name, bool crlf = false)
{
    QFile f(QStringLiteral(VELORA_SOURCE_DIR "/tests/settings/data/") + QLatin1String(name));
    // The marker names the fixture, so a failed comparison shows which file could not be opened.
    if (!f.open(QIODevice::ReadOnly))
        return std::string("<missing fixture ") + name + ">";
    std::string text = f.readAll().toStdString();
    if (crlf) {
        std::string withCr;
        // Done while the text is still UTF-8, where the byte 0x0A is a line feed and nothing else.
        // The source must have bare LF ends: an existing CR LF would become CR CR LF.
        for (char c : text) {
            if (c == '\n')
                withCr += '\r';
            withCr += c;
        }
        text = withCr;
    }
    return Utf8ToSjis(text);
}
