// The execute topics: joins, connections, setting changes, command lines and file installs that
// another program asks for.
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "control/myserver.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

constexpr const char* kRelabelledName = "DDE_CONNECTED";
constexpr const char* kRelabelHolderName = "veloraDdeRelabelled";
// A settings-file value is read as into a buffer of this size.
constexpr std::size_t kSetFileValueMax = 255;

bool Contains(const std::string& text, const char* what)
{
    return MbFind(text, what) != std::string::npos;
}

// The text after the first "=" of a "filename=" form.
std::string PathAfterEquals(const std::string& text)
{
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

// One field up to the first "," or " "; with none left the field is empty and the text stays.
std::string TakeField(std::string& text)
{
    const std::size_t sep = text.find_first_of(", ");
    if (sep == std::string::npos)
        return std::string();
    std::string field = text.substr(0, sep);
    // Just one separator goes with the field, so "a, b" gives "a", then an empty field, and leaves
    // "b" as the text.
    text.erase(0, sep + 1);
    return field;
}

int PortNumber(const std::string& text)
{
    return static_cast<int>(ReadLeadingNumber(text));
}

// The copies a relabelled frame shows. A child of the frame, so they go only after the frame
// and its document, which point at them.
class CRelabelHolder : public QObject
{
public:
    // The object name is what MakeRelabelCopy searches for among the frame's direct children.
    explicit CRelabelHolder(QObject* frame) : QObject(frame) { setObjectName(QLatin1String(kRelabelHolderName)); }
    std::vector<std::unique_ptr<CSetting>> m_copies;
};

// Gives the frame a private setting, so that relabelling leaves the source setting as it was. The
// first call makes the holder and a copy. A later call whose source is that copy gets it back,
// while any other source adds a new one. Earlier copies stay in the holder until it is destroyed.
CSetting* MakeRelabelCopy(CVeloraView* pFrame, const CSetting& source)
{
    auto* holder = pFrame->findChild<QObject*>(QLatin1String(kRelabelHolderName), Qt::FindDirectChildrenOnly);
    // The class declares no Q_OBJECT, so the child is looked up as a plain QObject by name and its
    // real type is checked here.
    auto* h = dynamic_cast<CRelabelHolder*>(holder);
    if (!h)
        h = new CRelabelHolder(pFrame);
    for (const std::unique_ptr<CSetting>& c : h->m_copies)
        if (c.get() == &source)
            return c.get();  // already the frame's own copy: relabelled again in place
    auto copy = std::make_unique<CSetting>();
    copy->CopyFrom(&source);
    copy->CServerEntry::CopyFrom(&source);
    copy->m_pOwnerList = source.m_pOwnerList;
    copy->Connected = source.Connected;
    copy->ShowCmd = source.ShowCmd;
    copy->IgnoreMasks = source.IgnoreMasks;
    copy->Changed = 0;
    // Never stored: the list does not hold it, and its own saves write nothing.
    copy->Temporary = 1;
    h->m_copies.push_back(std::move(copy));
    // The local pointer is empty after the move, so the address comes from the vector. It stays
    // valid when the vector grows, because only the owning pointers move, not the settings.
    return h->m_copies.back().get();
}

// The index under which SaveAll stores the setting: temporary and unnamed-invalid ones are skipped.
int StoredIndex(const CSettingList& list, const CSetting* setting)
{
    int k = 0;
    for (const CSetting* s : list) {
        if (s == setting)
            return k;
        // Skipped settings use up no index: in a list of A, a temporary B and C, the setting C
        // gets 1.
        if (s->Temporary || (!s->Name.empty() && !IsValidSettingName(s->Name)))
            continue;
        ++k;
    }
    // A setting that is not in the list has no slot, and ExecSet then saves nothing.
    return -1;
}

// From a settings file an empty keyword value stands for "Default", which keeps the list.
void ApplySetValue(CSetting& s, int position, const std::string& value, bool bFromFile)
{
    // ExecSet splits at every comma, so a keyword list written with commas arrives as several
    // positions. Position 10 brings the first part and each later position adds one more keyword;
    // empty ones are dropped.
    if (position >= 11) {
        if (!value.empty())
            s.Keywords.push_back(value);
        return;
    }
    if (position == 10) {
        if (!value.empty() || !bFromFile)
            SplitString(value, s.Keywords, "\r\n");
        return;
    }
    // For positions 0 to 9 an empty value means "leave as it is", so a sender can skip a field by
    // writing nothing between two commas.
    if (value.empty())
        return;
    // Only the exact text "TRUE" switches a flag on; "true" or "1" switches it off.
    const int flag = value == "TRUE" ? 1 : 0;
    const int number = static_cast<int>(ReadLeadingNumber(value));
    switch (position) {
    case 0: s.AutoConnectOnBoot = flag; break;
    case 1: s.BrowserPath = value; break;
    case 2: s.IPhonePath = value; break;
    case 3: s.MaxBufferSize = number; break;
    case 4: s.ThresholdBufferSize = number; break;
    case 5: s.MaxHistory = number; break;
    case 6: s.AutoChannelLogSave = flag; break;
    case 7: s.ChannelLogsDir = value; break;
    case 8: s.AutoURLLogSave = flag; break;
    case 9: s.URLLogsDir = value; break;
    default: break;
    }
}

// The key of each position of a settings file; the channel-log switch has no key of its own and
// takes the URL-log one.
constexpr const char* kSetFileKeys[] = {
    "m_bAutoConnectOnBoot", "m_strBrowserPath",  "m_strIPhonePath",    "m_nMaxBufferSize",
    "m_nThresholdBufferSize", "m_nMaxHistory",  "m_bAutoURLLogSave",   "m_strChannelLogsDir",
    "m_bAutoURLLogSave",    "m_strURLLogsDir",   "m_strBeepList",
};

std::string CutValue(const std::string& value)
{
    // The value is passed as an argument and not as the format, so a percent sign in it is plain
    // text.
    return FormatText("%s", {value}, kSetFileValueMax);
}

}  // namespace

// Runs the handler whose topic name matches, ignoring case. Handlers return nothing, so the
// sender's result comes from the base class alone, whether or not a handler matched or could do
// its work.
BOOL CMyServer::Exec(const std::string& topic, const void* pData, DWORD dwSize)
{
    const std::string text = DdeDataText(pData, dwSize);
    Status("CMyServer  tmp: [%s]", text.c_str());
    using Handler = void (CMyServer::*)(const std::string&);
    static const std::pair<const char*, Handler> handlers[] = {
        {"SCRIPTEXEC_SEND", &CMyServer::ExecSend},
        {"SCRIPTEXEC_JOIN", &CMyServer::ExecJoin},
        {"SCRIPTEXEC_OPENVEL", &CMyServer::ExecOpenVel},
        {"SCRIPTEXEC_OPENVSL", &CMyServer::ExecOpenVsl},
        {"SCRIPTEXEC_OPENVSF", &CMyServer::ExecOpenVsf},
        {"SCRIPTEXEC_CONNECT", &CMyServer::ExecConnect},
        {"SCRIPTEXEC_SET", &CMyServer::ExecSet},
        {"SCRIPTEXEC_OPENFILE", &CMyServer::ExecOpenFile},
        {"SCRIPTEXEC_CONNECT2", &CMyServer::ExecConnect2},
        {"SCRIPTEXEC_DISCONNECT", &CMyServer::ExecDisconnect},
    };
    for (const auto& [name, handler] : handlers) {
        if (MbCompareNoCase(topic, name) == 0) {
            (this->*handler)(text);
            break;
        }
    }
    // A handler may have shown a dialog meanwhile; the topic is a member and still here.
    return CDDEServer::Exec(topic, pData, dwSize);
}

void CMyServer::ParseServerData(const std::string& text, BOOL bServerCommand)
{
    std::string rest = text;
    if (bServerCommand) {
        m_strPendingServer = TakeField(rest);
        m_strPendingPort = TakeField(rest);
        for (int i = 0; i < 3; ++i)
            TakeField(rest);
        return;
    }
    // The channel takes the whole remainder, commas included: "DEFAULT_TITLE,host,6667,#a,#b"
    // gives the title, "host", "6667" and "#a,#b".
    m_strPendingTitle = TakeField(rest);
    m_strPendingServer = TakeField(rest);
    m_strPendingPort = TakeField(rest);
    m_strPendingChannel = rest;
}

// Looks at the first four lines at most, blank ones included, and accepts the keys in any order. A
// field without a line keeps its earlier value, and the result is TRUE as soon as one field was
// set.
BOOL CMyServer::ReadServerFile(const std::string& path)
{
    std::string data;
    // A relative path means the data folder, as for every file of the program.
    if (path.empty() || !ReadWholeFile(SjisPathToLocal(ResolveProgramPath(path)), data))
        return FALSE;
    struct Field
    {
        const char* lower;
        const char* upper;
        std::string* target;
    };
    const Field fields[] = {
        {"title ", "TITLE ", &m_strPendingTitle},
        {"server ", "SERVER ", &m_strPendingServer},
        {"port ", "PORT ", &m_strPendingPort},
        {"channel ", "CHANNEL ", &m_strPendingChannel},
    };
    BOOL bAny = FALSE;
    std::size_t from = 0;
    for (int n = 0; n < 4 && from < data.size(); ++n) {
        const std::size_t lf = data.find('\n', from);
        // A last line without its LF counts, and a CR before the LF is no part of the value.
        std::string line = data.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        from = lf == std::string::npos ? data.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first matching key wins, so the table order matters: "title my server list" holds
        // both "title " and "server " and is taken as the title.
        for (const Field& f : fields) {
            if (!Contains(line, f.lower) && !Contains(line, f.upper))
                continue;
            // The keys all end in a blank, so a matching line has one. The value is what follows
            // the first: "port 6667" gives "6667".
            const std::size_t blank = line.find(' ');
            *f.target = line.substr(blank + 1);
            bAny = TRUE;
            break;
        }
    }
    return bAny;
}

// Turns the file into the comma-separated form that ExecSet also accepts directly: the name, then
// one field for each key. A file with just the name "home" and the first key set to TRUE becomes
// "home,TRUE" followed by ten commas.
BOOL CMyServer::ReadSetFile(const std::string& path, std::string& text)
{
    text.clear();
    // A file that cannot be read gives every default, as the profile reader does.
    CProfileFile file;
    file.Load(ResolveProgramPath(path));
    const auto value = [&](const char* key) {
        return CutValue(file.GetValue("VELORA", key).value_or(std::string("Default")));
    };
    text = value("Server");
    for (const char* key : kSetFileKeys) {
        const std::string v = value(key);
        text += ',';
        // A missing key becomes an empty field, which ApplySetValue takes as "no change".
        if (v != "Default")
            text += v;
    }
    return TRUE;
}

void CMyServer::ExecJoin(const std::string& text)
{
    const std::size_t comma = text.find(',');
    // The split is at the first comma only: "home,#a,#b" gives the target "home" and the channels
    // "#a,#b". Without a comma the whole text is the target.
    m_strPendingTarget = text.substr(0, comma);
    m_strPendingChannel = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    CVeloraView* pFrame = nullptr;
    if (FindFrame(m_strPendingTarget, pFrame))
        pFrame->GetActiveDocument()->ExecuteLine("/join " + m_strPendingChannel);
}

// The text is "target,command", and the command may hold commas itself. A found target frame runs
// the command, with a server command turned into a join first. With no such frame only a server
// command goes on, and it is run in the frame that the second search finds.
void CMyServer::ExecSend(const std::string& text)
{
    const std::size_t comma = text.find(',');
    m_strPendingTarget = text.substr(0, comma);
    m_strPendingCommand = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    std::string command = m_strPendingCommand;
    CVeloraView* pFrame = nullptr;
    if (FindFrame(m_strPendingTarget, pFrame)) {
        if (Contains(command, "/server") || Contains(command, "/SERVER")) {
            const std::size_t blank = command.find(' ');
            std::string args = command;
            if (blank != std::string::npos) {
                // Drops the command word and all blanks after it, so "/server  host 6667 nick"
                // leaves "host 6667 nick" and the first field is not an empty one.
                const std::size_t start = command.find_first_not_of(' ', blank);
                args = start == std::string::npos ? std::string() : command.substr(start);
            }
            ParseServerData(args, TRUE);
            // A name that already carries its prefix is not given a second one.
            command = "/join " + std::string(IsChannelName(m_strPendingChannel) ? "" : "#") + m_strPendingChannel;
        }
        pFrame->GetActiveDocument()->ExecuteLine(command);
        return;
    }
    if (!Contains(command, "/server"))
        return;
    CVeloraView* pFirst = nullptr;
    if (!FindFrame(std::string(), pFirst, TRUE))
        return;
    // Read before the command runs, so the relabelling concerns the frame that was current when
    // the request came. The guarded pointer turns null if that frame is destroyed meanwhile.
    QPointer<CVeloraView> current(m_pHost ? m_pHost->GetDdeCurrentFrame() : nullptr);
    pFirst->GetActiveDocument()->ExecuteLine(command);
    // The null channel leaves the copy's auto-join channel as it was in the source setting.
    if (current)
        RelabelFrame(current, m_strPendingServer, PortNumber(m_strPendingPort), nullptr);
}

void CMyServer::ExecConnect(const std::string& text)
{
    // Sent text carries no title, so a fixed one is put in front to make server, port and channel
    // fall into their places.
    if (!Contains(text, "filename="))
        ParseServerData("DEFAULT_TITLE," + text, FALSE);
    else
        ReadServerFile(PathAfterEquals(text));  // a file that cannot be read leaves the fields
    if (!m_pHost)
        return;
    QPointer<CVeloraView> current(m_pHost->GetDdeCurrentFrame());
    CVeloraView* pFirst = nullptr;
    // Two frames may take part: the current one makes the connection, while the first one supplies
    // the nick, user ID and real name. Unless both are there, nothing is connected or relabelled.
    if (!current || !current->GetActiveDocument() || !FindFrame(std::string(), pFirst, TRUE) ||
        !pFirst->GetFrameSetting())
        return;
    CVeloraDoc* pDoc = current->GetActiveDocument();
    const CSetting& identity = *pFirst->GetFrameSetting();
    const int nPort = PortNumber(m_strPendingPort);
    // With the first frame's setting connected, the request goes through the document's command
    // line; otherwise ConnectServer is called directly with a nick that must not be empty.
    if (identity.Connected) {
        pDoc->ExecuteLine(FormatText("/server %s %s %s %s %s", {m_strPendingServer, m_strPendingPort, identity.Nick,
                                                                 identity.UID, identity.RealName}));
    } else {
        std::string nick = identity.Nick;
        const CSetting* def = m_pHost->GetDdeSettingList().GetDefault();
        // The nick is looked for in the first frame's setting, then in the default setting, and at
        // last a fixed word is used.
        if (nick.empty() && def)
            nick = def->Nick;
        if (nick.empty())
            nick = "Default";
        // The stored password is for the stored server, not for one another program names.
        pDoc->ConnectServer(m_strPendingServer, nPort, nick, identity.UID, identity.RealName, std::string());
    }
    // Tested again because the frame may have been closed while the connection was being started.
    if (current)
        RelabelFrame(current, m_strPendingServer, nPort, &m_strPendingChannel);
}

// Joins the file's channels when a frame for its server is found, and otherwise starts a
// connection to that server. A bare path is accepted as well as the "filename=" form.
void CMyServer::ExecOpenFile(const std::string& text)
{
    const std::string path = Contains(text, "filename=") ? PathAfterEquals(text) : text;
    if (!ReadServerFile(path) || !m_pHost)
        return;
    CVeloraView* pFrame = nullptr;
    if (FindFrameEx(m_strPendingServer, pFrame)) {
        std::vector<std::string> channels;
        std::string rest = m_strPendingChannel;
        // Empty pieces are left out: "#a, #b" is cut at the comma and again at the blank, and
        // gives just "#a" and "#b".
        for (std::size_t sep; (sep = rest.find_first_of(", ")) != std::string::npos; rest.erase(0, sep + 1))
            if (sep > 0)
                channels.push_back(rest.substr(0, sep));
        if (!rest.empty())
            channels.push_back(rest);
        QPointer<CVeloraView> frame(pFrame);
        // Each command may close the frame, so the frame and its document are checked before every
        // join.
        for (const std::string& c : channels)
            if (frame && frame->GetActiveDocument())
                frame->GetActiveDocument()->ExecuteLine("/join " + c);
        // With no channel to join, a found frame does not end the request, which goes on to the
        // server command below.
        if (!channels.empty())
            return;
    }
    QPointer<CVeloraView> current(m_pHost->GetDdeCurrentFrame());
    CVeloraView* pFirst = nullptr;
    if (FindFrame(std::string(), pFirst, TRUE)) {
        // Here the identity comes from the default setting, not from the frame that runs the
        // command as in ExecConnect.
        const CSetting* def = m_pHost->GetDdeSettingList().GetDefault();
        std::string nick = def ? def->Nick : std::string();
        if (nick.empty())
            nick = "DefaultNick";
        pFirst->GetActiveDocument()->ExecuteLine(
            FormatText("/server %s %s %s %s %s", {m_strPendingServer, m_strPendingPort, nick,
                                                   def ? def->UID : std::string(), def ? def->RealName : std::string()}));
    }
    if (current)
        RelabelFrame(current, m_strPendingServer, PortNumber(m_strPendingPort), &m_strPendingChannel);
}

void CMyServer::ExecSet(const std::string& text)
{
    std::string body = text;
    // A comma marks values sent directly; text without one must name a settings file.
    const bool bFromFile = body.find(',') == std::string::npos;
    if (bFromFile) {
        // PathAfterEquals returns a string of its own, so ReadSetFile can clear and refill body
        // while it still uses the path.
        if (!Contains(body, "filename=") || !ReadSetFile(PathAfterEquals(body), body))
            return;
    }
    const std::size_t comma = body.find(',');
    if (comma == std::string::npos || !m_pHost)
        return;
    const std::string name = body.substr(0, comma);
    std::vector<std::string> values;
    // Empty fields are kept, since a value's position decides which member it sets.
    // "home,TRUE,,,5000" sets AutoConnectOnBoot at position 0 and MaxBufferSize at position 3, and
    // leaves positions 1 and 2 alone.
    for (std::size_t from = comma + 1;;) {
        const std::size_t next = body.find(',', from);
        values.push_back(body.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            break;
        from = next + 1;
    }
    CSettingList& list = m_pHost->GetDdeSettingList();
    // The loop walks a copy of the pointers, so it does not depend on the list's iterators while
    // settings are changed and saved.
    const std::vector<CSetting*> settings(list.begin(), list.end());
    for (CSetting* s : settings) {
        // The name must match exactly, and each setting that bears it is changed, not just the
        // first.
        if (s->Name != name)
            continue;
        for (std::size_t i = 0; i < values.size(); ++i)
            ApplySetValue(*s, static_cast<int>(i), values[i], bFromFile);
        s->Changed = 1;
        // Stored where the whole list would store it, so no other setting's slot is overwritten.
        const int index = StoredIndex(list, s);
        if (index >= 0)
            s->SaveToRegistry(index);
    }
}

// Connects a stored setting by name, unless it is connected already. A current session that is
// registered is left alone and the setting gets another frame; an unregistered one gives its frame
// to the new setting.
void CMyServer::ExecConnect2(const std::string& text)
{
    if (text.empty() || !m_pHost)
        return;
    CSetting* pSetting = m_pHost->GetDdeSettingList().FindByName(text);
    if (!pSetting || pSetting->Connected)
        return;
    CVeloraView* current = m_pHost->GetDdeCurrentFrame();
    CVeloraDoc* pDoc = current ? current->GetActiveDocument() : nullptr;
    if (!pDoc || !pDoc->GetSession())
        return;
    if (pDoc->GetSession()->IsRegistered()) {
        if (CVeloraView* frame = m_pHost->OpenDdeConnection(pSetting))
            frame->Connect();
        return;
    }
    // Emptied before the frame is used again, so the new connection starts without a nick or
    // channels kept from an earlier one.
    pDoc->m_strQuitNick.clear();
    pDoc->m_rejoinChannels.clear();
    // Connect takes no arguments, so the frame must have its new setting first.
    current->SetSetting(pSetting);
    current->Connect();
}

void CMyServer::ExecDisconnect(const std::string& text)
{
    CVeloraView* pFrame = nullptr;
    if (!FindFrame(text, pFrame))
        return;
    // The switch must be set before the close begins. It is set on the frame's own setting and is
    // not put back here.
    if (CSetting* s = pFrame->GetFrameSetting())
        s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    pFrame->OnFileClose();
}

// Changes what the frame's setting says and makes no connection itself. The callers start the
// connection first and then call this with the pending server and port.
void CMyServer::RelabelFrame(CVeloraView* pFrame, const std::string& server, int nPort, const std::string* pChannel)
{
    if (!pFrame || !pFrame->GetFrameSetting())
        return;
    CSetting* copy = MakeRelabelCopy(pFrame, *pFrame->GetFrameSetting());
    copy->Name = kRelabelledName;
    copy->HostName = server;
    copy->Port = nPort;
    // A null pointer keeps the auto-join channel, while a pointer to an empty string clears it.
    if (pChannel)
        copy->AutoJoinChannel = *pChannel;
    pFrame->SetSetting(copy);
}
