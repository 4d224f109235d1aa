// A setting exported to and imported from a preference file (.vel): an INI file of sections and
// keys of its own, Shift-JIS values, CR LF line ends.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/registrykey.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"

namespace {

// The longest run of line0, line1, ... (or of numbered sections) a reader takes.
constexpr int kMaxFileListEntries = 1024;

// Sections and keys are set in memory and the whole file is written once.
class CVelWriter
{
public:
    void Text(const std::string& section, const std::string& key, const std::string& value)
    {
        // A value holding a line break cannot be carried; the key is left out.
        m_file.SetValue(section, key, value);
    }
    template <class T>
    void Int(const std::string& section, const std::string& key, const T& value)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
        m_file.SetValue(section, key, buf);
    }
    // prefix0, prefix1, ... in list order.
    void List(const std::string& section, const char* prefix, const CStringList& list)
    {
        int i = 0;
        for (const std::string& entry : list)
            Text(section, NumberedValueName(prefix, i++), entry);
    }
    void LineList(const std::string& section, const std::string& text)
    {
        CStringList lines;
        SplitString(text, lines, "\r\n");
        List(section, "line", lines);
    }
    // Two lists of one length, entry by entry; lists that do not pair are left out.
    void PairedLists(const std::string& section, const char* prefixA, const CStringList& a, const char* prefixB,
                     const CStringList& b)
    {
        if (a.empty() || a.size() != b.size())
            return;
        List(section, prefixA, a);
        List(section, prefixB, b);
    }
    const CProfileFile& File() const { return m_file; }

private:
    CProfileFile m_file;
};

// Reads keys of a loaded file; a missing key leaves the field as it is.
class CVelReader
{
public:
    explicit CVelReader(const CProfileFile& file) : m_file(file) {}

    std::optional<std::string> Value(const std::string& section, const std::string& key) const
    {
        return m_file.GetValue(section, key);
    }
    std::string TextOr(const std::string& section, const std::string& key, const std::string& def) const
    {
        return Value(section, key).value_or(def);
    }
    void Text(const std::string& section, const std::string& key, std::string& field) const
    {
        if (std::optional<std::string> v = Value(section, key))
            field = *v;
    }
    // The leading decimal number (optional sign) as a 32-bit value; def when missing or empty.
    int IntOr(const std::string& section, const std::string& key, int def) const
    {
        const std::optional<std::string> v = Value(section, key);
        if (!v || v->empty())
            return def;
        const char* p = v->data();
        const char* end = p + v->size();
        if (*p == '+')
            ++p;
        long long n = 0;
        const auto r = std::from_chars(p, end, n);
        if (r.ec == std::errc::result_out_of_range)
            n = (*p == '-') ? -0xFFFFFFFFLL : 0xFFFFFFFFLL;
        else if (r.ec != std::errc())
            n = 0;
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;
        else if (n < -0xFFFFFFFFLL)
            n = -0xFFFFFFFFLL;
        // "%d" of an unsigned field reads back as the same 32 bits.
        return static_cast<int>(static_cast<std::uint32_t>(n));
    }
    template <class T>
    void Int(const std::string& section, const std::string& key, T& field) const
    {
        field = static_cast<T>(IntOr(section, key, static_cast<int>(field)));
    }
    // line0, line1, ... up to the first missing or empty one.
    CStringList LineList(const std::string& section, const char* prefix = "line") const
    {
        CStringList lines;
        for (int i = 0; i < kMaxFileListEntries; ++i) {
            const std::optional<std::string> v = Value(section, NumberedValueName(prefix, i));
            if (!v || v->empty())
                break;
            lines.push_back(*v);
        }
        return lines;
    }
    // The pairs of two lists written by PairedLists, up to the first pair missing a half.
    void PairedLists(const std::string& section, const char* prefixA, CStringList& a, const char* prefixB,
                     CStringList& b) const
    {
        a.clear();
        b.clear();
        for (int i = 0; i < kMaxFileListEntries; ++i) {
            const std::string first = TextOr(section, NumberedValueName(prefixA, i), std::string());
            const std::string second = TextOr(section, NumberedValueName(prefixB, i), std::string());
            if (first.empty() || second.empty())
                break;
            a.push_back(first);
            b.push_back(second);
        }
    }

private:
    const CProfileFile& m_file;
};

std::string JoinLines(const CStringList& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The groups kept as plain keys, the same walk for writing (const setting) and reading.
template <class Io, class S>
void VisitBrowser(Io& io, S& s)
{
    const std::string sec = "Browser";
    io.Int(sec, "Browser", s.Browser);
    io.Text(sec, "BrowserPath", s.BrowserPath);
    io.Int(sec, "AutoOpenURL", s.IsAutoOpen);
    io.Int(sec, "NotOpenPrivURL", s.IsNotOpenPrivURL);
    io.Int(sec, "NewWindow", s.IsNewWindow);
    io.Int(sec, "IgnoreOwnURL", s.IsIgnoreOwnURL);
    io.Int(sec, "IPhone", s.IsIPhone);
    io.Text(sec, "IPhonePath", s.IPhonePath);
    io.Text(sec, "NetMeetingPath", s.NMeetingPath);
}

template <class Io, class S>
void VisitSystem(Io& io, S& s)
{
    const std::string sec = "System";
    io.Int(sec, "MaxBufferSize", s.MaxBufferSize);
    io.Int(sec, "ThresholdBufferSize", s.ThresholdBufferSize);
    io.Int(sec, "MaxHistory", s.MaxHistory);
    io.Int(sec, "PasteConfirm", s.PasteConfirm);
    io.Int(sec, "Left", s.Left);
    io.Int(sec, "Top", s.Top);
    io.Int(sec, "Width", s.Width);
    io.Int(sec, "Height", s.Height);
    io.Int(sec, "MemberViewX", s.MemberViewX);
    io.Int(sec, "MemberViewY", s.MemberViewY);
    io.Int(sec, "CmdViewX", s.CmdViewX);
    io.Int(sec, "CmdViewY", s.CmdViewY);
    io.Int(sec, "OtherViewY", s.OtherViewY);
    io.Int(sec, "ChannelViewY", s.ChannelViewY);
}

template <class Io, class S>
void VisitDirectory(Io& io, S& s)
{
    const std::string sec = "Directory";
    io.Int(sec, "AutoChannelLogSave", s.AutoChannelLogSave);
    io.Text(sec, "ChannelLogsDir", s.ChannelLogsDir);
    io.Int(sec, "AutoURLLogSave", s.AutoURLLogSave);
    io.Text(sec, "URLLogsDir", s.URLLogsDir);
    io.Text(sec, "DCCReceiveDir", s.DCCReceiveDir);
    io.Int(sec, "AutoConsoleLogSave", s.AutoConsoleLogSave);
}

template <class Io, class S>
void VisitKeywordSwitches(Io& io, S& s)
{
    const std::string sec = "KeyWord";
    io.Int(sec, "Beep", s.Beep);
    io.Int(sec, "UseWaveFile", s.UseWaveFile);
    io.Text(sec, "WaveFilePath", s.WaveFileName);
    io.Int(sec, "Raise", s.Raise);
    io.Int(sec, "Deiconify", s.Deiconify);
    io.Int(sec, "FlashWindow", s.FlashWindow);
    io.Int(sec, "BeepIgnoreCase", s.BeepIgnoreCase);
}

template <class Io, class S>
void VisitFontNumbers(Io& io, S& s)
{
    const std::string sec = "Font";
    io.Int(sec, "Height", s.Font.lfHeight);
    io.Int(sec, "Weight", s.Font.lfWeight);
    io.Int(sec, "Italic", s.Font.lfItalic);
    io.Int(sec, "Underline", s.Font.lfUnderline);
    io.Int(sec, "CharSet", s.Font.lfCharSet);
    io.Int(sec, "PitchAndFamily", s.Font.lfPitchAndFamily);
}

template <class Io, class S>
void VisitDisplayStyle(Io& io, S& s)
{
    const std::string sec = "DisplayStyle";
    io.Int(sec, "UseTimeStamp", s.UseTimestamp);
    io.Int(sec, "crTime", s.crTime);
    io.Int(sec, "UseNickColor", s.UseNickColor);
    io.Int(sec, "crNick", s.crNick);
    io.Int(sec, "UseDefaultColor", s.UseDefaultColor);
    io.Int(sec, "crDefault", s.crDefault);
    io.Int(sec, "UseWindowsColor", s.UseWindowsColor);
    io.Int(sec, "crText", s.TextColor);
    io.Int(sec, "crBackground", s.BackgroundColor);
    io.Int(sec, "UserViewSort", s.UserViewSort);
    io.Int(sec, "ChannelViewSort", s.ChannelViewSort);
}

template <class Io, class S>
void VisitColor(Io& io, S& s)
{
    const std::string sec = "Color";
    io.Int(sec, "UseJoinColor", s.bUseJOINColor);
    io.Int(sec, "crJoin", s.crJOINColor);
    io.Int(sec, "UsePartColor", s.bUsePARTColor);
    io.Int(sec, "crPart", s.crPARTColor);
    io.Int(sec, "UseQuitColor", s.bUseQUITColor);
    io.Int(sec, "crQuit", s.crQUITColor);
    io.Int(sec, "UseNickColor", s.bUseNICKColor);
    io.Int(sec, "crNick", s.crNICKColor);
    io.Int(sec, "UseTopicColor", s.bUseTOPICColor);
    io.Int(sec, "crTopic", s.crTOPICColor);
    io.Int(sec, "UseNamesColor", s.bUseNAMESColor);
    io.Int(sec, "crNames", s.crNAMESColor);
    io.Int(sec, "UseMODEColor", s.bUseMODEColor);
    io.Int(sec, "crMODE", s.crMODEColor);
    io.Int(sec, "UseKICKColor", s.bUseKICKColor);
    io.Int(sec, "crKick", s.crKICKColor);
    io.Int(sec, "UseInviteColor", s.bUseINVITEColor);
    io.Int(sec, "crINVITE", s.crINVITEColor);
    io.Int(sec, "UseNotifyColor", s.bUseNOTIFYColor);
    io.Int(sec, "crNOTIFY", s.crNOTIFYColor);
    io.Int(sec, "UseNOTICEColor", s.bUseNOTICEColor);
    io.Int(sec, "crNOTICE", s.crNOTICEColor);
    io.Int(sec, "UsePRIVMSGColor", s.bUsePRIVMSGColor);
    io.Int(sec, "crPRIVMSG", s.crPRIVMSGColor);
}

template <class Io, class S>
void VisitStyle(Io& io, S& s)
{
    const std::string sec = "Style";
    io.Int(sec, "NotDisplay", s.IsDisplayJoin);
    io.Int(sec, "InputWindow", s.IsCurrentOnCommand);
    io.Int(sec, "HideChannelName", s.HideChannelName);
    io.Int(sec, "HIdeInitialMessage", s.HideInitialMessage);
    io.Int(sec, "AutoFreezeMode", s.AutoFreezeMode);
    io.Int(sec, "IgnoreTextAttributes", s.IgnoreTextAttributes);
    io.Int(sec, "MemberListViewMode", s.MemberListViewModeStartPos);
    io.Int(sec, "ChannelListViewMode", s.ChannelListViewModeStartPos);
    io.Int(sec, "UseMemberIcon", s.UseMemberIcon);
    io.Int(sec, "UseChannelIcon", s.UseChannelIcon);
    io.Int(sec, "UserListAutoSort", s.UserListAutoSort);
    io.Int(sec, "TopMost", s.TopMost);
    io.Int(sec, "UseSystemMenu", s.UseSystemMenu);
}

template <class Io, class E>
void VisitEventSwitch(Io& io, E& e)
{
    const std::string sec = "EventSwitch";
    io.Int(sec, "JoinShowUserHost", e.bJOINShowUserHost);
    io.Int(sec, "PrivDoNotAutoActive", e.bPRIVDoNotAutoActive);
    io.Int(sec, "PrivBeep", e.bPRIVBeep);
    io.Int(sec, "PrivBeepUseWave", e.bPRIVBeepUseWave);
    io.Text(sec, "PrivBeepWaveFilePath", e.PRIVBeepWaveFilePath);
    io.Int(sec, "InviteAutoJoin", e.bINVITEAutoJoin);
    io.Int(sec, "ModeHideKeyword", e.bMODEHideKeyword);
    io.Int(sec, "AutoReconnect", e.bCONNECTAutoReconnect);
    io.Int(sec, "UseFloodProtection", e.bCONNECTUseFloodProtection);
    io.Int(sec, "DontRemoveBufferOnClose", e.bCONNECTDontRemoveBufferOnClose);
    io.Int(sec, "UseAutoNickSelect", e.bCONNECTUseAutoNickSelect);
    io.Int(sec, "NickSelectSchema", e.CONNECTNickSelectSchema);
    io.Int(sec, "HideConfirmExitDialog", e.bEXITHideConfirmExitDialog);
    io.Int(sec, "HideKeywordConfirm", e.bEXITHideKeywordContextDialog);
}

template <class Io, class S>
void VisitConnection(Io& io, S& s)
{
    io.Int("DCC", "IgnoreCTCPDCCCHAT", s.IgnoreCTCPDCCCHAT);
    io.Int("DCC", "IgnoreCTCPDCCSEND", s.IgnoreCTCPDCCSEND);
    io.Int("DCC", "UseDCCAutoIgnore", s.UseDCCAutoIgnore);
    io.Int("Socks", "UseSocks", s.bUseSocks);
    io.Int("Socks", "SocksVersion", s.SocksVersion);
    io.Text("Socks", "SocksServer", s.SocksServer);
    io.Text("Socks", "SocksPortNum", s.SocksPortNum);
    io.Int("CODE", "UseSJIS", s.SJIS);
    io.Int("NAT", "UseNAT", s.bUseNat);
    io.Int("NAT", "NatIP", s.NatIP);
    io.Int("NAT", "NatPort", s.NatPort);
}

// The columns of a list: name, visible flag and width of each entry.
void WriteColumns(CVelWriter& w, const char* prefix, const CColumnList& columns, std::size_t count)
{
    const std::string p(prefix);
    for (std::size_t i = 0; i < columns.size() && i < count; ++i) {
        const int n = static_cast<int>(i);
        w.Text("ViewItem", NumberedValueName(p + "_column_name", n), columns[i].GetName());
        w.Int("ViewItem", NumberedValueName(p + "_column_visible", n), columns[i].m_bVisible);
        w.Int("ViewItem", NumberedValueName(p + "_column_width", n), columns[i].m_nWidth);
    }
}

void ReadColumns(const CVelReader& r, const char* prefix, CColumnList& columns, std::size_t count)
{
    const std::string p(prefix);
    for (std::size_t i = 0; i < columns.size() && i < count; ++i) {
        const int n = static_cast<int>(i);
        CListColumnInfo& c = columns[i];
        c.SetKind(ParseColumnKindName(r.TextOr("ViewItem", NumberedValueName(p + "_column_name", n), c.GetName())));
        c.m_bVisible = r.IntOr("ViewItem", NumberedValueName(p + "_column_visible", n), c.m_bVisible);
        const int width = r.IntOr("ViewItem", NumberedValueName(p + "_column_width", n), c.m_nWidth);
        if (width > 0)
            c.m_nWidth = width;
    }
}

// Only a file that exists and can be read is taken.
bool LoadExistingFile(const std::string& path, CProfileFile& file)
{
    struct stat st;
    if (::stat(SjisPathToLocal(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return file.Load(path) != FALSE;
}

// The file holds the encoded server password: it is never readable by others, not even for
// the moment between creation and the first write.
bool SaveOwnerOnly(const CProfileFile& file, const std::string& path)
{
    const std::string local = SjisPathToLocal(path);
    bool created = false;
    int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0)
        created = true;
    else if (errno == EEXIST)
        fd = ::open(local.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    if (!file.Save(path)) {
        if (created)
            ::unlink(local.c_str());
        return false;
    }
    // The replaced file's mode is kept by the save; a file we could not change first is
    // narrowed now that the new one is ours.
    ::chmod(local.c_str(), 0600);
    return true;
}

void ReadLoadedFile(CSetting& s, const CProfileFile& file)
{
    const CVelReader r(file);

    r.Text("IRC", "Nick", s.Nick);
    if (std::optional<std::string> scrambled = r.Value("IRC", "PPassword"))
        s.Password = DecodeChannelKey(*scrambled);
    else
        r.Text("IRC", "Password", s.Password);
    r.Text("IRC", "RealName", s.RealName);
    r.Text("IRC", "Mail", s.UID);

    s.HostName = r.TextOr("Server", "ServerName", std::string());
    r.Int("Server", "Port", s.Port);
    for (int i = 0; i < kMaxFileListEntries; ++i) {
        const std::string sec = NumberedValueName("Server", i);
        const std::string host = r.TextOr(sec, "ServerName", std::string());
        const int port = r.IntOr(sec, "Port", 0);
        if (host.empty() || port == 0)
            break;
        s.ServerList.AddServer(host, port);
    }

    CStringList channels;
    SplitString(r.TextOr("IRC", "AutoJoinChannel", std::string()), channels, " ");
    s.AutoJoinChannel = JoinLines(channels);
    s.AutoConnectOnBoot = r.IntOr("IRC", "AutoConnectOnBoot", 0);
    s.RotateServers = r.IntOr("IRC", "RotateServers", 0);
    r.Text("IRC", "UserInfo", s.UserInfo);
    r.Text("IRC", "DefaultQuitMessage", s.DefaultQuitMessage);

    VisitBrowser(r, s);
    VisitSystem(r, s);
    VisitDirectory(r, s);

    // A popup section without line0 keeps the field.
    const auto readPopup = [&r](const char* sec, std::string& field) {
        const CStringList lines = r.LineList(sec);
        if (!lines.empty())
            field = JoinLines(lines);
    };
    readPopup("PopUpMain", s.pm);
    readPopup("PopUpUser", s.pmu);
    r.Text("PopUpUser", "DoubleClick", s.pmuodc);
    readPopup("PopUpChannel", s.pmc);
    r.Text("PopUpChannel", "DoubleClick", s.pmcodc);

    s.Keywords = r.LineList("KeyWord");
    VisitKeywordSwitches(r, s);

    VisitFontNumbers(r, s);
    const std::string face = r.TextOr("Font", "FaceName", std::string());
    if (!face.empty())
        SetFaceName(s.Font, face);

    VisitDisplayStyle(r, s);
    VisitColor(r, s);
    VisitStyle(r, s);
    VisitEventSwitch(r, s.EventSwitch);

    r.Int("Notify", "UseNotify", s.NotifyList.bUseNotify);
    r.Int("Notify", "Frequency", s.NotifyList.nFrequency);
    for (int i = 0; i < kMaxFileListEntries; ++i) {
        const std::string nick = r.TextOr("Notify", NumberedValueName("nick", i), std::string());
        if (nick.empty())
            break;
        s.NotifyList.Add(nick, r.IntOr("Notify", NumberedValueName("execwhois", i), 0),
                         r.TextOr("Notify", NumberedValueName("wavefilepath", i), std::string()));
    }

    r.Text("ChannelAlias", "ChannelAliasDefaultMask", s.DefaultMask);
    r.PairedLists("ChannelAlias", "hostchannel", s.HostChannel, "networkchannel", s.NetworkChannel);
    for (int i = 0; i < kRegisteredChannelSlots; ++i)
        s.RegisteredChannels[i] = r.TextOr("ChannelAlias", NumberedValueName("channelnum", i), std::string());

    ReadColumns(r, "u", s.UserColumns, 6);
    ReadColumns(r, "c", s.ChannelColumns, 5);

    s.ChannelDB.RemoveAll();
    const int items = r.IntOr("ChannelDB", "Item", 0);
    for (int i = 0; i < items && i < kMaxFileListEntries; ++i) {
        const std::string name = r.TextOr("ChannelDB", NumberedValueName("ChannelName", i), std::string());
        const std::string mode = r.TextOr("ChannelDB", NumberedValueName("Mode", i), std::string());
        const std::string key = DecodeChannelKey(r.TextOr("ChannelDB", NumberedValueName("KKeyword", i), std::string()));
        if (s.ChannelDB.Remember(name, mode, key) != 0)
            continue;
        if (CChannelDBEntry* e = s.ChannelDB.Find(name))
            e->m_timeStamp = r.IntOr("ChannelDB", NumberedValueName("TimeStamp", i), static_cast<int>(e->m_timeStamp));
    }

    VisitConnection(r, s);

    r.PairedLists("Script", "servicefile", s.ServiceFiles, "ActiveService", s.ActiveServices);
    s.WritableFiles = r.LineList("Script", "writablefile");
    r.Int("Script", "InitGlobalFirst", s.InitGlobal);
}

} // namespace

bool CSetting::WriteFile(const std::string& path) const
{
    CVelWriter w;
    w.Text("IRC", "Name", Name);
    w.Text("IRC", "Nick", Nick);
    w.Text("IRC", "PPassword", EncodeChannelKey(Password));
    w.Text("IRC", "RealName", RealName);
    w.Text("IRC", "Mail", UID);

    w.Text("Server", "ServerName", HostName);
    w.Int("Server", "Port", Port);
    int n = 0;
    for (const std::string& entry : ServerList) {
        std::string host;
        int port = 0;
        SplitHostPort(entry, host, port);
        const std::string sec = NumberedValueName("Server", n++);
        w.Text(sec, "ServerName", host);
        w.Int(sec, "Port", port);
    }

    CStringList channels;
    SplitString(AutoJoinChannel, channels, "\r\n");
    std::string joined;
    for (const std::string& c : channels)
        joined += c + " ";
    w.Text("IRC", "AutoJoinChannel", joined);
    w.Int("IRC", "AutoConnectOnBoot", AutoConnectOnBoot);
    w.Int("IRC", "RotateServers", RotateServers);
    w.Text("IRC", "UserInfo", UserInfo);
    w.Text("IRC", "DefaultQuitMessage", DefaultQuitMessage);

    VisitBrowser(w, *this);
    VisitSystem(w, *this);
    VisitDirectory(w, *this);

    w.LineList("PopUpMain", pm);
    w.LineList("PopUpUser", pmu);
    w.Text("PopUpUser", "DoubleClick", pmuodc);
    w.LineList("PopUpChannel", pmc);
    w.Text("PopUpChannel", "DoubleClick", pmcodc);

    // Quoted, so that blanks at either end survive the reader's trimming.
    n = 0;
    for (const std::string& k : Keywords)
        w.Text("KeyWord", NumberedValueName("line", n++), "\"" + k + "\"");
    VisitKeywordSwitches(w, *this);

    VisitFontNumbers(w, *this);
    w.Text("Font", "FaceName", GetFaceName(Font));

    VisitDisplayStyle(w, *this);
    VisitColor(w, *this);
    VisitStyle(w, *this);
    VisitEventSwitch(w, EventSwitch);

    w.Int("Notify", "UseNotify", NotifyList.bUseNotify);
    w.Int("Notify", "Frequency", NotifyList.nFrequency);
    n = 0;
    for (const CNotifyEntry& e : NotifyList.m_entries) {
        w.Text("Notify", NumberedValueName("nick", n), e.m_strNotifyNick);
        w.Int("Notify", NumberedValueName("execwhois", n), e.m_bExecWhois);
        w.Text("Notify", NumberedValueName("wavefilepath", n), e.m_strWaveFilePath);
        ++n;
    }

    w.Text("ChannelAlias", "ChannelAliasDefaultMask", DefaultMask);
    w.PairedLists("ChannelAlias", "hostchannel", HostChannel, "networkchannel", NetworkChannel);
    for (int i = 0; i < kRegisteredChannelSlots; ++i)
        w.Text("ChannelAlias", NumberedValueName("channelnum", i), RegisteredChannels[i]);

    WriteColumns(w, "u", UserColumns, 6);
    WriteColumns(w, "c", ChannelColumns, 5);

    w.Int("ChannelDB", "Item", ChannelDB.GetCount());
    n = 0;
    for (const CChannelDBEntry& e : ChannelDB) {
        w.Text("ChannelDB", NumberedValueName("ChannelName", n), e.m_strName);
        w.Text("ChannelDB", NumberedValueName("Mode", n), e.m_strMode);
        w.Text("ChannelDB", NumberedValueName("KKeyword", n), EncodeChannelKey(e.m_strKey));
        w.Int("ChannelDB", NumberedValueName("TimeStamp", n), e.m_timeStamp);
        ++n;
    }

    VisitConnection(w, *this);

    w.PairedLists("Script", "servicefile", ServiceFiles, "ActiveService", ActiveServices);
    w.List("Script", "writablefile", WritableFiles);
    w.Int("Script", "InitGlobalFirst", InitGlobal);

    return SaveOwnerOnly(w.File(), ResolveProgramPath(path));
}

bool CSetting::LoadFromFile(const std::string& path)
{
    CProfileFile file;
    if (!LoadExistingFile(ResolveProgramPath(path), file))
        return false;
    return ReadFile(path, file.GetValue("IRC", "Name").value_or(std::string()));
}

bool CSetting::ReadFile(const std::string& path, const std::string& name)
{
    // A name that cannot be a setting's own key is refused, like the setting list refuses it.
    if (name.empty() || !IsValidSettingName(name))
        return false;
    CProfileFile file;
    if (!LoadExistingFile(ResolveProgramPath(path), file))
        return false;
    Name = name;
    ReadLoadedFile(*this, file);
    return true;
}
