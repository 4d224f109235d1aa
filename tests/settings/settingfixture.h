// Shared by the setting store tests: a setting with every stored field away from its default,
// and a text that lists every stored field, to compare two settings whole.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <sstream>
#include <string>

#include "settings/setting.h"
#include "platform/sjis.h"

inline void FillEveryStoredField(CSetting& s, const std::string& name)
{
    const std::string jp = Utf8ToSjis("日本語の表示テキスト");  // trail bytes 0x5C and 0x7C included
    s.Name = name;
    s.HostName = "irc." + name + ".example";
    s.Port = 6697;
    s.Nick = Utf8ToSjis("ニック");
    s.Password = Utf8ToSjis("秘密のパス");
    s.AutoJoinChannel = "#one\r\n" + Utf8ToSjis("#日本") + "\r\n";
    s.AutoConnectOnBoot = 1;
    s.RotateServers = 1;
    s.ServerList = {};
    s.ServerList.AddServer("a.example", 6667);
    s.ServerList.AddServer(s.HostName, s.Port);
    s.RealName = jp + "R";
    s.UID = "user@example";
    s.UserInfo = jp + "I";
    s.DefaultQuitMessage = jp + "Q";
    s.Browser = 2;
    s.BrowserPath = "/usr/bin/browser";
    s.IsAutoOpen = 1;
    s.IsNotOpenPrivURL = 1;
    s.IsNewWindow = 2;
    s.IsIgnoreOwnURL = 1;
    s.IsIPhone = 1;
    s.IPhonePath = "iphone";
    s.NMeetingPath = "nm";
    s.MaxBufferSize = 1000;
    s.ThresholdBufferSize = 500;
    s.MaxHistory = 7;
    s.PasteConfirm = 0;
    s.AutoChannelLogSave = 1;
    s.ChannelLogsDir = Utf8ToSjis("C:\\ログ\\表");
    s.AutoURLLogSave = 1;
    s.URLLogsDir = "urls";
    s.DCCReceiveDir = "dcc";
    s.AutoConsoleLogSave = 1;
    s.pm = "A:/a\r\n" + jp + ":/b\r\n";
    s.pmu = "U:/u\r\n";
    s.pmuodc = "/query $0";
    s.pmc = "C:/c\r\n";
    s.pmcodc = "/part $0";
    s.Beep = 1;
    s.UseWaveFile = 1;
    s.WaveFileName = "beep.wav";
    s.Raise = 1;
    s.Deiconify = 1;
    s.FlashWindow = 1;
    s.BeepIgnoreCase = 1;
    s.Keywords = {jp, "kw"};
    s.Font.lfHeight = -12;
    s.Font.lfWeight = 700;
    s.Font.lfItalic = 1;
    s.Font.lfUnderline = 1;
    s.Font.lfCharSet = 1;
    s.Font.lfPitchAndFamily = 49;
    SetFaceName(s.Font, Utf8ToSjis("ＭＳ ゴシック"));
    int n = 1;
    for (COLORREF* c : {&s.crTime, &s.crNick, &s.crDefault, &s.crJOINColor, &s.crPARTColor, &s.crQUITColor,
                        &s.crNICKColor, &s.crTOPICColor, &s.crNAMESColor, &s.crMODEColor, &s.crKICKColor,
                        &s.crINVITEColor, &s.crNOTIFYColor, &s.crNOTICEColor, &s.crPRIVMSGColor, &s.TextColor,
                        &s.BackgroundColor})
        *c = 0x010203u * static_cast<COLORREF>(n++);
    s.crTime = 0xFFFFFFFFu;  // stored as the signed text "-1"
    s.UseTimestamp = 0;
    s.UseNickColor = 1;
    s.UseDefaultColor = 1;
    for (int* f : {&s.bUseJOINColor, &s.bUsePARTColor, &s.bUseQUITColor, &s.bUseNICKColor, &s.bUseTOPICColor,
                   &s.bUseNAMESColor, &s.bUseMODEColor, &s.bUseKICKColor, &s.bUseINVITEColor, &s.bUseNOTIFYColor,
                   &s.bUseNOTICEColor, &s.bUsePRIVMSGColor})
        *f = 1;
    s.UseWindowsColor = 0;
    s.IsDisplayJoin = 1;
    s.IsCurrentOnCommand = 0;
    s.HideChannelName = 0;
    s.HideInitialMessage = 1;
    s.AutoFreezeMode = 0;
    s.IgnoreTextAttributes = 1;
    s.MemberListViewModeStartPos = 1;
    s.ChannelListViewModeStartPos = 0;
    s.UseMemberIcon = 0;
    s.UseChannelIcon = 0;
    s.UserListAutoSort = 0;
    s.TopMost = 1;
    s.UseSystemMenu = 1;
    s.UserViewSort = 3;
    s.ChannelViewSort = 4;
    CEventSwitch& e = s.EventSwitch;
    e.bJOINShowUserHost = e.bPRIVBeep = e.bPRIVBeepUseWave = e.bINVITEAutoJoin = 1;
    e.bCONNECTAutoReconnect = e.bCONNECTDontRemoveBufferOnClose = e.bEXITHideConfirmExitDialog = 1;
    e.bEXITHideKeywordContextDialog = e.bPRIVDoNotAutoActive = 1;
    e.bMODEHideKeyword = e.bCONNECTUseFloodProtection = e.bCONNECTUseAutoNickSelect = 0;
    e.CONNECTNickSelectSchema = 1;
    e.PRIVBeepWaveFilePath = jp + ".wav";
    s.NotifyList.bUseNotify = 1;
    s.NotifyList.nFrequency = 45000;
    s.NotifyList.m_entries.RemoveAll();
    s.NotifyList.Add(Utf8ToSjis("友達"), 1, "friend.wav");
    s.DefaultMask = "*.fi";
    s.HostChannel = {Utf8ToSjis("ロビー")};
    s.NetworkChannel = {"#lobby:*.fi"};
    s.Left = 11;
    s.Top = 12;
    s.Width = 640;
    s.Height = 480;
    s.MemberViewX = 101;
    s.MemberViewY = 151;
    s.CmdViewX = 301;
    s.CmdViewY = 201;
    s.ChannelViewY = 152;
    s.OtherViewY = 99;
    s.ShowCmd = 3;
    for (int i = 0; i < 6; ++i)
        s.UserColumns[i] = CListColumnInfo((i + 1) % 6 == 5 ? COLUMN_SERVER : (i + 1) % 6, i % 2, 50 + i);
    for (int i = 0; i < 5; ++i)
        s.ChannelColumns[i] = CListColumnInfo(COLUMN_CHANNELNAME + (4 - i), (i + 1) % 2, 60 + i);
    s.ChannelDB.RemoveAll();
    s.ChannelDB.Remember(Utf8ToSjis("#秘密"), "+snt", Utf8ToSjis("鍵"));
    s.bUseSocks = 1;
    s.SocksVersion = 1;
    s.SocksServer = "socks.example";
    s.SocksPortNum = "1081";
    s.SJIS = 1;
    s.NatPort = 4000;
    s.NatIP = 0xC0A80001u;
    s.bUseNat = 1;
    s.ServiceFiles = {jp + ".vsc", "b.vsc"};
    s.ActiveServices = {"off", "on"};
    s.WritableFiles = {"w.txt"};
    s.InitGlobal = 1;
    s.IgnoreCTCPDCCSEND = 1;
    s.IgnoreCTCPDCCCHAT = 1;
    s.UseDCCAutoIgnore = 0;
    for (int i = 1; i < kRegisteredChannelSlots; ++i)
        s.RegisteredChannels[i] = i % 3 ? "#slot" + std::to_string(i) : std::string();
    s.Changed = 1;
}

inline std::string DescribeStoredFields(const CSetting& s)
{
    std::ostringstream o;
    auto list = [&o](const char* n, const CStringList& l) {
        o << n << "=[";
        for (const std::string& x : l)
            o << x << "|";
        o << "]\n";
    };
    o << "Name=" << s.Name << "\nHostName=" << s.HostName << "\nPort=" << s.Port << "\nNick=" << s.Nick
      << "\nPassword=" << s.Password << "\nAutoJoinChannel=" << s.AutoJoinChannel
      << "\nAutoConnectOnBoot=" << s.AutoConnectOnBoot << "\nRotateServers=" << s.RotateServers << "\n";
    list("ServerList", s.ServerList);
    o << "User=" << s.RealName << "," << s.UID << "," << s.UserInfo << "," << s.DefaultQuitMessage << "\n";
    o << "WWW=" << s.Browser << "," << s.BrowserPath << "," << s.IsAutoOpen << "," << s.IsNotOpenPrivURL << ","
      << s.IsNewWindow << "," << s.IsIgnoreOwnURL << "\n";
    o << "Tel=" << s.IsIPhone << "," << s.IPhonePath << "," << s.NMeetingPath << "\n";
    o << "Sys=" << s.MaxBufferSize << "," << s.ThresholdBufferSize << "," << s.MaxHistory << "," << s.PasteConfirm
      << "," << s.ShowCmd << "," << s.Left << "," << s.Top << "," << s.Width << "," << s.Height << ","
      << s.MemberViewX << "," << s.MemberViewY << "," << s.CmdViewX << "," << s.CmdViewY << "," << s.ChannelViewY
      << "," << s.OtherViewY << "\n";
    for (const CColumnList* cl : {&s.UserColumns, &s.ChannelColumns}) {
        o << "Cols=";
        for (const CListColumnInfo& c : *cl)
            o << c.m_nKind << "/" << c.m_bVisible << "/" << c.m_nWidth << ";";
        o << "\n";
    }
    o << "Log=" << s.AutoChannelLogSave << "," << s.ChannelLogsDir << "," << s.AutoURLLogSave << "," << s.URLLogsDir
      << "," << s.DCCReceiveDir << "," << s.AutoConsoleLogSave << "\n";
    o << "Pop=" << s.pm << "#" << s.pmu << "#" << s.pmuodc << "#" << s.pmc << "#" << s.pmcodc << "\n";
    o << "Beep=" << s.Beep << s.UseWaveFile << "," << s.WaveFileName << "," << s.Raise << s.Deiconify
      << s.FlashWindow << s.BeepIgnoreCase << "\n";
    list("Keywords", s.Keywords);
    o << "Font=" << s.Font.lfHeight << "," << s.Font.lfWeight << "," << int(s.Font.lfItalic) << ","
      << int(s.Font.lfUnderline) << "," << int(s.Font.lfCharSet) << "," << int(s.Font.lfPitchAndFamily) << ","
      << GetFaceName(s.Font) << "," << s.Font.lfWidth << "," << int(s.Font.lfQuality) << "\n";
    o << "Color=" << s.UseTimestamp << "," << s.crTime << "," << s.UseNickColor << "," << s.crNick << ","
      << s.UseDefaultColor << "," << s.crDefault;
    for (auto [u, c] : {std::pair{s.bUseJOINColor, s.crJOINColor}, {s.bUsePARTColor, s.crPARTColor},
                        {s.bUseQUITColor, s.crQUITColor}, {s.bUseNICKColor, s.crNICKColor},
                        {s.bUseTOPICColor, s.crTOPICColor}, {s.bUseNAMESColor, s.crNAMESColor},
                        {s.bUseMODEColor, s.crMODEColor}, {s.bUseKICKColor, s.crKICKColor},
                        {s.bUseINVITEColor, s.crINVITEColor}, {s.bUseNOTIFYColor, s.crNOTIFYColor},
                        {s.bUseNOTICEColor, s.crNOTICEColor}, {s.bUsePRIVMSGColor, s.crPRIVMSGColor}})
        o << "," << u << ":" << c;
    o << "," << s.UseWindowsColor << "," << s.TextColor << "," << s.BackgroundColor << "\n";
    o << "Style=" << s.IsDisplayJoin << s.IsCurrentOnCommand << s.HideChannelName << s.HideInitialMessage
      << s.AutoFreezeMode << s.IgnoreTextAttributes << s.MemberListViewModeStartPos << s.ChannelListViewModeStartPos
      << s.UseMemberIcon << s.UseChannelIcon << s.UserListAutoSort << s.TopMost << s.UseSystemMenu << ","
      << s.UserViewSort << "," << s.ChannelViewSort << "\n";
    const CEventSwitch& e = s.EventSwitch;
    o << "Event=" << e.bJOINShowUserHost << e.bPRIVBeep << e.bPRIVBeepUseWave << e.bINVITEAutoJoin
      << e.bMODEHideKeyword << e.bCONNECTAutoReconnect << e.bCONNECTUseFloodProtection
      << e.bCONNECTDontRemoveBufferOnClose << e.bEXITHideConfirmExitDialog << e.bEXITHideKeywordContextDialog
      << e.bPRIVDoNotAutoActive << e.CONNECTNickSelectSchema << e.bCONNECTUseAutoNickSelect << ","
      << e.PRIVBeepWaveFilePath << "\n";
    o << "Notify=" << s.NotifyList.bUseNotify << "," << s.NotifyList.nFrequency;
    for (const CNotifyEntry& ne : s.NotifyList.m_entries)
        o << "," << ne.m_strNotifyNick << "/" << ne.m_bExecWhois << "/" << ne.m_strWaveFilePath;
    o << "\nAlias=" << s.DefaultMask << "\n";
    list("Host", s.HostChannel);
    list("Net", s.NetworkChannel);
    o << "DB=";
    for (const CChannelDBEntry& d : s.ChannelDB)
        o << d.m_strName << "/" << d.m_strMode << "/" << d.m_strKey << "/" << d.m_timeStamp << ";";
    o << "\nDetails=" << s.bUseSocks << "," << s.SocksVersion << "," << s.SocksServer << "," << s.SocksPortNum << ","
      << s.SJIS << "," << s.NatPort << "," << s.NatIP << "," << s.bUseNat << "\n";
    list("Service", s.ServiceFiles);
    list("Active", s.ActiveServices);
    list("WF", s.WritableFiles);
    o << "Script=" << s.InitGlobal << "\nIgnore=" << s.IgnoreCTCPDCCSEND << s.IgnoreCTCPDCCCHAT << s.UseDCCAutoIgnore
      << "\nSlots=";
    for (const std::string& r : s.RegisteredChannels)
        o << r << ";";
    o << "\n";
    return o.str();
}

// The fields that are never stored: after a load they hold their constructor values.
inline std::string DescribeUnstoredFields(const CSetting& s)
{
    std::ostringstream o;
    o << s.Changed << s.Connected << s.Temporary << s.PlacementApplied << s.CtcpAutoReply << s.IgnoreCTCPAll
      << s.IgnoreCTCPACTION << s.IgnoreCTCPVERSION << s.IgnoreCTCPPING << s.IgnoreCTCPTIME << s.IgnoreCTCPCLIENTINFO
      << s.IgnoreCTCPUSERINFO << s.IgnoreMasks.size();
    return o.str();
}

// Runs this test program again with one test selected and extra environment; its stdout.
inline QString RunTestChild(const char* filter, const QProcessEnvironment& extra, int timeoutMs = 60000,
                            QProcess* keep = nullptr)
{
    QProcess local;
    QProcess& p = keep ? *keep : local;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (keep)
        return QString();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("timeout");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
