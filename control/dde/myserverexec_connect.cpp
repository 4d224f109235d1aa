// The execute topics that join, send command lines, connect (from the fields or a server file)
// and disconnect, with the dispatch of every execute topic and the frames they relabel.
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "control/dde/myserver.h"
#include "control/dde/myserverexec.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

using myserverexec::Contains;
using myserverexec::PathAfterEquals;

// The name a relabelled frame's setting copy carries. FindFrame compares setting names exactly, so
// such a frame answers to this name and no longer to its former one.
constexpr const char* kRelabelledName = "DDE_CONNECTED";
constexpr const char* kRelabelHolderName = "veloraDdeRelabelled";

// One field up to the first "," or " "; with none left the field is empty and the text stays.
std::string TakeField(std::string& text)
{
    // "a,b" gives "a" and leaves "b". Each separator counts by itself, so "a, b" gives "a", then
    // an empty field, and leaves "b". A last field with no separator after it is not taken.
    const std::size_t sep = text.find_first_of(", ");
    if (sep == std::string::npos)
        return std::string();
    std::string field = text.substr(0, sep);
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
    explicit CRelabelHolder(QObject* frame) : QObject(frame) { setObjectName(QLatin1String(kRelabelHolderName)); }
    // Held by pointer, so a copy keeps its address when the vector grows; the frame and its
    // document go on pointing at it.
    std::vector<std::unique_ptr<CSetting>> m_copies;
};

// Returns a setting the frame may show and change without touching the source. The holder owns it,
// so the caller must not delete it, and it lives as long as the frame.
CSetting* MakeRelabelCopy(CVeloraView* pFrame, const CSetting& source)
{
    // CRelabelHolder has no Q_OBJECT macro, so findChild cannot look for its type. The object name
    // finds the child, and dynamic_cast confirms the type before m_copies is used.
    auto* holder = pFrame->findChild<QObject*>(QLatin1String(kRelabelHolderName), Qt::FindDirectChildrenOnly);
    auto* h = dynamic_cast<CRelabelHolder*>(holder);
    if (!h)
        h = new CRelabelHolder(pFrame);
    // Without this test every relabel would add one more copy of a copy, and all of them would
    // stay until the frame goes.
    for (const std::unique_ptr<CSetting>& c : h->m_copies)
        if (c.get() == &source)
            return c.get();  // already the frame's own copy: relabelled again in place
    auto copy = std::make_unique<CSetting>();
    copy->CopyFrom(&source);
    // The qualified call runs the CServerEntry version of CopyFrom as well, on top of the one
    // called just before.
    copy->CServerEntry::CopyFrom(&source);
    copy->m_pOwnerList = source.m_pOwnerList;
    copy->Connected = source.Connected;
    copy->ShowCmd = source.ShowCmd;
    copy->IgnoreMasks = source.IgnoreMasks;
    copy->Changed = 0;
    // Never stored: the list does not hold it, and its own saves write nothing.
    copy->Temporary = 1;
    // The move leaves the local pointer null, so the result has to be read back from the vector.
    h->m_copies.push_back(std::move(copy));
    return h->m_copies.back().get();
}

}  // namespace

BOOL CMyServer::Exec(const std::string& topic, const void* pData, DWORD dwSize)
{
    const std::string text = DdeDataText(pData, dwSize);
    Status("CMyServer  tmp: [%s]", text.c_str());
    using Handler = void (CMyServer::*)(const std::string&);
    // Topic names map to member functions of one signature, so a new execute topic needs a row
    // here besides its entry in OnCreate. A topic that is not listed goes straight on to the base
    // class.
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

// Fills the m_strPending fields the execute handlers read. "T,host,6667,#a,#b" sets title T,
// server host, port 6667 and channel "#a,#b". In the server command form the title and channel
// keep the values of an earlier call.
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
    m_strPendingTitle = TakeField(rest);
    m_strPendingServer = TakeField(rest);
    m_strPendingPort = TakeField(rest);
    // The channel takes all that is left, separators included, so it needs no separator after it
    // and can hold a whole list.
    m_strPendingChannel = rest;
}

// Reads the pending fields from a file of labelled lines. A field the file does not name keeps its
// earlier value, and FALSE means that the file could not be read or that no label was found.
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
    // Only the first four lines are looked at, and a blank or unknown line uses up one of them.
    for (int n = 0; n < 4 && from < data.size(); ++n) {
        const std::size_t lf = data.find('\n', from);
        // A last line without its LF counts, and a CR before the LF is no part of the value.
        std::string line = data.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        from = lf == std::string::npos ? data.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (const Field& f : fields) {
            if (!Contains(line, f.lower) && !Contains(line, f.upper))
                continue;
            // Each label ends in a blank, so one is always found here. "port 6667" stores "6667",
            // and further blanks stay in the value.
            const std::size_t blank = line.find(' ');
            *f.target = line.substr(blank + 1);
            bAny = TRUE;
            break;
        }
    }
    return bAny;
}

// "Home,#a,#b" joins "#a,#b" in the frame whose setting is named Home, because only the first
// comma separates. The pending target and channel are stored even when no such frame is open.
void CMyServer::ExecJoin(const std::string& text)
{
    const std::size_t comma = text.find(',');
    m_strPendingTarget = text.substr(0, comma);
    m_strPendingChannel = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    CVeloraView* pFrame = nullptr;
    if (FindFrame(m_strPendingTarget, pFrame))
        pFrame->GetActiveDocument()->ExecuteLine("/join " + m_strPendingChannel);
}

// Runs the text after the first comma in the frame named before it. With no such frame, only a
// line containing "/server" goes further, to the first open frame.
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
                // Skips a run of blanks, so that "/server   host 6667" starts its fields at
                // "host". Otherwise TakeField would return an empty server.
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
    // Taken before the line runs, since running it may change which frame is current. The QPointer
    // turns null if that frame is destroyed meanwhile, and the relabel is then left out.
    QPointer<CVeloraView> current(m_pHost ? m_pHost->GetDdeCurrentFrame() : nullptr);
    pFirst->GetActiveDocument()->ExecuteLine(command);
    if (current)
        RelabelFrame(current, m_strPendingServer, PortNumber(m_strPendingPort), nullptr);
}

// Connects the current frame but borrows nick, UID and real name from the first open frame's
// setting. Nothing happens unless the current frame has a document and the first one has a
// setting.
void CMyServer::ExecConnect(const std::string& text)
{
    // The fields come without a title, and ParseServerData expects one first. "host,6667,#a"
    // becomes "DEFAULT_TITLE,host,6667,#a", so server, port and channel land in their places.
    if (!Contains(text, "filename="))
        ParseServerData("DEFAULT_TITLE," + text, FALSE);
    else
        ReadServerFile(PathAfterEquals(text));  // a file that cannot be read leaves the fields
    if (!m_pHost)
        return;
    QPointer<CVeloraView> current(m_pHost->GetDdeCurrentFrame());
    CVeloraView* pFirst = nullptr;
    if (!current || !current->GetActiveDocument() || !FindFrame(std::string(), pFirst, TRUE) ||
        !pFirst->GetFrameSetting())
        return;
    CVeloraDoc* pDoc = current->GetActiveDocument();
    const CSetting& identity = *pFirst->GetFrameSetting();
    const int nPort = PortNumber(m_strPendingPort);
    if (identity.Connected) {
        pDoc->ExecuteLine(FormatText("/server %s %s %s %s %s", {m_strPendingServer, m_strPendingPort, identity.Nick,
                                                                 identity.UID, identity.RealName}));
    } else {
        // The nick falls back from the first frame's setting to the default setting and then to a
        // fixed word, so the connection never starts with an empty one.
        std::string nick = identity.Nick;
        const CSetting* def = m_pHost->GetDdeSettingList().GetDefault();
        if (nick.empty() && def)
            nick = def->Nick;
        if (nick.empty())
            nick = "Default";
        // The stored password is for the stored server, not for one another program names.
        pDoc->ConnectServer(m_strPendingServer, nPort, nick, identity.UID, identity.RealName, std::string());
    }
    // Relabelled only after the connection was started, so the copy takes over the Connected state
    // as it stands by then.
    if (current)
        RelabelFrame(current, m_strPendingServer, nPort, &m_strPendingChannel);
}

// Takes a path with or without "filename=". A frame already on the file's server just joins the
// channels; otherwise, or when the file lists no channel, a "/server" line is run.
void CMyServer::ExecOpenFile(const std::string& text)
{
    const std::string path = Contains(text, "filename=") ? PathAfterEquals(text) : text;
    if (!ReadServerFile(path) || !m_pHost)
        return;
    CVeloraView* pFrame = nullptr;
    if (FindFrameEx(m_strPendingServer, pFrame)) {
        std::vector<std::string> channels;
        std::string rest = m_strPendingChannel;
        // "#a, #b" gives "#a", skips the empty piece between comma and blank because sep is 0
        // there, and leaves "#b" for the test after the loop.
        for (std::size_t sep; (sep = rest.find_first_of(", ")) != std::string::npos; rest.erase(0, sep + 1))
            if (sep > 0)
                channels.push_back(rest.substr(0, sep));
        if (!rest.empty())
            channels.push_back(rest);
        // A join line may close the frame, so the pointer and its document are tested again before
        // each channel.
        QPointer<CVeloraView> frame(pFrame);
        for (const std::string& c : channels)
            if (frame && frame->GetActiveDocument())
                frame->GetActiveDocument()->ExecuteLine("/join " + c);
        if (!channels.empty())
            return;
    }
    QPointer<CVeloraView> current(m_pHost->GetDdeCurrentFrame());
    CVeloraView* pFirst = nullptr;
    if (FindFrame(std::string(), pFirst, TRUE)) {
        // Here the default setting supplies the identity, unlike in ExecConnect. It can be null,
        // in which case the UID and real name go out empty.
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

// Connects a stored setting by its name. An unknown name, or a setting that is already connected,
// is ignored without a message.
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
    // A registered session is left alone and the setting gets a frame of its own, which may be
    // null if it could not be made. A session not yet registered has its frame reused below.
    if (pDoc->GetSession()->IsRegistered()) {
        if (CVeloraView* frame = m_pHost->OpenDdeConnection(pSetting))
            frame->Connect();
        return;
    }
    // The rejoin data belong to the frame's previous setting, so they are dropped before the new
    // one goes in. Connect comes last so that it finds the new setting in place.
    pDoc->ForgetRejoin();
    current->SetSetting(pSetting);
    current->Connect();
}

void CMyServer::ExecDisconnect(const std::string& text)
{
    CVeloraView* pFrame = nullptr;
    if (!FindFrame(text, pFrame))
        return;
    // Done before the close, since neither the frame nor its setting can be relied on after
    // OnFileClose. The text must be the exact setting name; a frame without a setting is closed as
    // well.
    if (CSetting* s = pFrame->GetFrameSetting())
        s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    pFrame->OnFileClose();
}

// A frame without a setting stays as it is. On a second call the frame's setting is already its
// own copy, so the same object is changed in place.
void CMyServer::RelabelFrame(CVeloraView* pFrame, const std::string& server, int nPort, const std::string* pChannel)
{
    if (!pFrame || !pFrame->GetFrameSetting())
        return;
    CSetting* copy = MakeRelabelCopy(pFrame, *pFrame->GetFrameSetting());
    copy->Name = kRelabelledName;
    copy->HostName = server;
    copy->Port = nPort;
    // Null leaves the copied channel text as it was, while an empty string clears it.
    if (pChannel)
        copy->AutoJoinChannel = *pChannel;
    pFrame->SetSetting(copy);
}
