/*
 * Serves the DDEML calls over the D-Bus session bus: a client's transaction becomes a method call
 * on the object /dde of the server's connection, while advise data and a server's hang-up come
 * back as signals aimed at one client. An instance talks as a client over its own connection, and
 * each registered service has a further one that holds its name. An incoming call is queued to the
 * instance's thread, handed to the application's callback there, and answered by a delayed reply.
 * Handles are looked up in process-wide tables behind one lock. After waiting for a reply the code
 * looks the instance up again, since events run meanwhile may have ended it.
 */
#include "platform/ddeml.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

#include "platform/nestedloop.h"
#include "platform/sessionbus.h"
#include "platform/sjis.h"

namespace {

// Both ends use this path and the interface below for calls and for signals, so a changed value
// cuts this program off from partners that still use the old one.
const QString kPath = QStringLiteral("/dde");
const QString kInterface = QStringLiteral("org.velora.DDE.Conversation");
// These names cross the bus, and ReplyError turns them back into DMLERR codes by exact comparison.
// AccessDenied has no case of its own there and ends as DMLERR_NOTPROCESSED.
const QString kErrNotProcessed = QStringLiteral("org.velora.DDE.Error.NotProcessed");
const QString kErrBusy = QStringLiteral("org.velora.DDE.Error.Busy");
const QString kErrRefused = QStringLiteral("org.velora.DDE.Error.AccessDenied");
// DdeConnect waits this long and gives the bus call 1000 ms more, so its own wait runs out at 5000
// ms before the bus gives up at 6000.
constexpr int kConnectTimeoutMs = 5000;
// A plain TRUE where the API returns a data handle. It is not the address of a block: BlockOf
// gives null for it, and Complete tells it from real data before freeing anything.
const HDDEDATA kTrueData = reinterpret_cast<HDDEDATA>(1);
// A block made with this flag stays with its maker. Without it, TakeCallbackData and
// DdeClientTransaction free the block as soon as they have copied its bytes.
constexpr UINT HDATA_APPOWNED = 0x0001;

// One answer of WildConnect. It travels as the structure (ss), service first, so both stream
// operators and the introspection text must keep that order.
struct DdeTopicPair
{
    QString service;
    QString topic;
};

} // namespace

// The macro specialises a template of the global namespace, which is why the unnamed namespace is
// closed before it and opened again after. DdeInitialize registers the two types for D-Bus.
Q_DECLARE_METATYPE(DdeTopicPair)
Q_DECLARE_METATYPE(QList<DdeTopicPair>)

namespace {

QDBusArgument& operator<<(QDBusArgument& a, const DdeTopicPair& p)
{
    a.beginStructure();
    a << p.service << p.topic;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DdeTopicPair& p)
{
    a.beginStructure();
    a >> p.service >> p.topic;
    a.endStructure();
    return a;
}

// Everything below is shared by the instances of all threads; each table has its own owner
// thread for what it points to, the lock only guards the look-ups.
// The tables are never destroyed: an object destroyed during static destruction may still
// end its conversations.
std::recursive_mutex& Lock()
{
    // Recursive because a holder may call a look-up that locks again, as DdeClientTransaction does
    // with InstanceOf.
    static auto* m = new std::recursive_mutex;
    return *m;
}

// ---- string handles: one per text, whatever its ASCII case

struct StringEntry
{
    // The spelling of whoever made the handle first; later users of the same text in another case
    // read this one back.
    std::string text;
    // Each MakeString or DdeKeepStringHandle adds one and each FreeString takes one; at zero the
    // entry goes.
    int refs = 0;
};
std::map<std::uintptr_t, StringEntry>& Strings()
{
    static auto* m = new std::map<std::uintptr_t, StringEntry>;
    return *m;
}
// Upper-cased text to handle number. It must stay in step with Strings(), so both are changed
// under the same hold of the lock.
std::map<std::string, std::uintptr_t>& StringKeys()
{
    static auto* m = new std::map<std::string, std::uintptr_t>;
    return *m;
}
// Starts at 1 so that no text gets the null handle. Numbers are not handed out again, so a freed
// handle does not come to name another text.
std::uintptr_t g_nextString = 1;

// Looks the text up by its upper-cased key, so "Stock" followed by "STOCK" gives the same handle
// with refs at 2, and its text stays "Stock". The caller owes one FreeString for each call.
HSZ MakeString(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const std::string key = SjisToUpperAscii(text);
    auto it = StringKeys().find(key);
    if (it != StringKeys().end()) {
        ++Strings()[it->second].refs;
        return reinterpret_cast<HSZ>(it->second);
    }
    const std::uintptr_t id = g_nextString++;
    Strings()[id] = StringEntry{text, 1};
    StringKeys()[key] = id;
    return reinterpret_cast<HSZ>(id);
}

// Takes back one reference and returns false for a handle that is not in the table.
bool FreeString(HSZ hsz)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Strings().find(reinterpret_cast<std::uintptr_t>(hsz));
    if (it == Strings().end())
        return false;
    if (--it->second.refs <= 0) {
        // The key is worked out from the entry's text, so it has to go before the entry. A key
        // left behind would lead MakeString to a number without an entry.
        StringKeys().erase(SjisToUpperAscii(it->second.text));
        Strings().erase(it);
    }
    return true;
}

// The result tells an unknown handle, which leaves text as it was, from a handle whose text is
// empty.
bool TextOf(HSZ hsz, std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Strings().find(reinterpret_cast<std::uintptr_t>(hsz));
    if (it == Strings().end())
        return false;
    text = it->second.text;
    return true;
}

// For callers that need no such distinction: an unknown or null handle reads as an empty text.
std::string TextOf(HSZ hsz)
{
    std::string t;
    TextOf(hsz, t);
    return t;
}

// A handle that lives while a callback runs.
class CTempString
{
public:
    // If the application already holds a handle for this text, the callback sees that very handle
    // with one more reference. The destructor takes back just that one, so a callback that wants
    // to keep the handle must call DdeKeepStringHandle.
    explicit CTempString(const std::string& text) : m_h(MakeString(text)) {}
    ~CTempString() { FreeString(m_h); }
    // A copy would give the same reference back twice.
    CTempString(const CTempString&) = delete;
    CTempString& operator=(const CTempString&) = delete;
    HSZ get() const { return m_h; }

private:
    HSZ m_h;
};

// ---- data handles

struct DataBlock
{
    std::vector<BYTE> bytes;
    UINT fmt = 0;
    std::string item;
    bool appOwned = false;
};
// The blocks that exist now. An HDDEDATA is the block's address, and this set is asked before such
// an address is followed.
std::set<DataBlock*>& Blocks()
{
    static auto* s = new std::set<DataBlock*>;
    return *s;
}

// The value is compared with the set and not dereferenced, so null and kTrueData simply give null.
// The lock is released on return, so the pointer holds only as long as nobody frees the block.
DataBlock* BlockOf(HDDEDATA h)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto* b = reinterpret_cast<DataBlock*>(h);
    return Blocks().count(b) ? b : nullptr;
}

// The caller owns the new block until it calls FreeBlock or passes the handle to the application.
HDDEDATA NewBlock(std::vector<BYTE> bytes, UINT fmt, const std::string& item, bool appOwned = false)
{
    auto* b = new DataBlock{std::move(bytes), fmt, item, appOwned};
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Blocks().insert(b);
    return reinterpret_cast<HDDEDATA>(b);
}

// Taking the address out of the set decides who deletes: a second call for the same block finds
// nothing and returns false.
bool FreeBlock(HDDEDATA h)
{
    DataBlock* b = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        auto* p = reinterpret_cast<DataBlock*>(h);
        if (!Blocks().erase(p))
            return false;
        b = p;
    }
    delete b;
    return true;
}

// What a callback answered: the bytes, and the block freed unless its maker keeps it.
QByteArray TakeCallbackData(HDDEDATA h, bool& present)
{
    // present tells no answer from an empty one: null or a bare TRUE leaves it false, while a
    // block of zero bytes sets it and gives an empty array.
    present = false;
    DataBlock* b = BlockOf(h);
    if (!b)
        return QByteArray();
    present = true;
    // This constructor copies the bytes, which must happen before the block is freed below.
    QByteArray out(reinterpret_cast<const char*>(b->bytes.data()), static_cast<qsizetype>(b->bytes.size()));
    if (!b->appOwned)
        FreeBlock(h);
    return out;
}

// ---- the bus

QString NewConnectionName()
{
    // Qt finds connections by name and would hand back an existing one for a repeated name. A
    // fresh number gives each instance and service a connection, and so a unique bus name, of its
    // own.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velora-dde-%1").arg(++counter);
}

// Waits for the reply in a nested loop, so that calls into this very thread are served meanwhile.
// A wait cut because what its caller relies on went counts as unanswered, as a time-out does.
bool WaitForReply(const QDBusPendingCall& call, int timeoutMs)
{
    // A reply that is already in needs no nested loop, so no other events run in that case.
    if (call.isFinished())
        return true;
    // The watcher's signal wakes the loop when the reply comes in on the bus thread.
    QDBusPendingCallWatcher watcher(call);
    bool finished = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&finished] { finished = true; });
    // Other events run inside this call, including application code that may end the instance or
    // the conversation. Callers must look up again whatever they still want to use.
    const CLoopResult r = NestedLoop::WaitFor(timeoutMs, [&] { return finished || call.isFinished(); });
    return !r.cut && call.isFinished();
}

class CDdeInstance;
class CDdeService;

// An advise loop that the server side keeps for one client. A hot loop sends the data with each
// change; a warm one sends an empty notice, after which the client can ask for the data.
struct AdviseLink
{
    std::string item;
    UINT fmt = 0;
    bool hot = true;
};

// One end of a conversation. The instance's m_convs owns it and Conversations() merely points to
// it; when both ends live in this process there are two of these, each with its own handle.
struct Conversation
{
    // On the server side this number also goes over the bus: the client gets it from Connect and
    // puts it first in its later calls.
    std::uintptr_t handle = 0;
    CDdeInstance* inst = nullptr;
    bool client = false;
    std::string service; // Shift-JIS
    std::string topic;
    // Client side: the server's unique name and its number for this conversation.
    QString serverName;
    // The server's handle as returned by Connect. It is not zero, since zero is how a server
    // refuses.
    quint64 remote = 0;
    // Server side: the service it came in by, the client's unique name, its advise loops.
    CDdeService* svc = nullptr;
    QString clientName;
    // Holds one entry at most for an item and format; AdviseStart changes an existing entry
    // instead of adding another.
    std::vector<AdviseLink> links;
};

std::map<std::uintptr_t, Conversation*>& Conversations()
{
    static auto* m = new std::map<std::uintptr_t, Conversation*>;
    return *m;
}
// Counts from 1 for all instances together, which leaves 0 free to mean a refusal in the reply to
// Connect.
std::uintptr_t g_nextConversation = 1;
// Conversations that the partner ended, until their own side lets go of the handle: its
// transactions fail with an error of their instance.
std::map<std::uintptr_t, DWORD>& EndedConversations()
{
    // Maps the old handle to the id of its instance. DdeDisconnect removes an entry, and the
    // instance's destructor removes those that are left.
    static auto* m = new std::map<std::uintptr_t, DWORD>;
    return *m;
}

// DdeInitialize adds an instance once it is open, and DdeUninitialize takes it out before deleting
// it. Work queued for later keeps the id and asks here whether the instance still lives.
std::map<DWORD, CDdeInstance*>& Instances()
{
    static auto* m = new std::map<DWORD, CDdeInstance*>;
    return *m;
}
DWORD g_nextInstance = 1;

CDdeInstance* InstanceOf(DWORD id)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Instances().find(id);
    return it == Instances().end() ? nullptr : it->second;
}

Conversation* ConversationOf(HCONV h)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Conversations().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Conversations().end() ? nullptr : it->second;
}

HCONV AsHconv(const Conversation* c)
{
    return reinterpret_cast<HCONV>(c->handle);
}

// An asynchronous transaction on its way. Erasing it from m_pending abandons it: a Complete that
// was already queued then finds no such id and does nothing.
struct PendingTransaction
{
    DWORD id = 0;
    std::uintptr_t conv = 0;
    UINT type = 0;
    UINT fmt = 0;
    std::string item;
    std::unique_ptr<QDBusPendingCallWatcher> watcher;
};

class CDdeService;

// The object /dde of one service.
class CDdeServiceObject : public QDBusVirtualObject
{
public:
    explicit CDdeServiceObject(CDdeService* service) : m_service(service) {}
    QString introspect(const QString&) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    CDdeService* m_service;
};

// One registered service: its own bus connection owning the name, and the object /dde.
class CDdeService
{
public:
    CDdeService(CDdeInstance* inst, const std::string& name) : m_inst(inst), m_name(name) {}
    ~CDdeService() { Close(); }
    CDdeService(const CDdeService&) = delete;
    CDdeService& operator=(const CDdeService&) = delete;

    bool Open(const QString& address);
    void Close()
    {
        // An empty name means that nothing is open, either because Open failed and tidied up or
        // because Close has already run.
        if (m_connName.isEmpty())
            return;
        // Objects go before their connection: a deleted object unregisters itself at once,
        // while a connection's teardown runs later on the bus thread.
        m_object.reset();
        m_callers.reset();
        QDBusConnection conn(m_conn);
        // Giving up the name explicitly lets it go now and not only when the connection itself
        // ends.
        conn.unregisterService(QString::fromStdString(DdeServiceBusName(m_name)));
        m_conn = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_connName);
        m_connName.clear();
    }
    const std::string& Name() const { return m_name; }
    QDBusConnection& Connection() { return m_conn; }

    static QString Introspection()
    {
        // These types must agree with kMembers in Serve, against which the calls are checked. In
        // D-Bus terms t is a 64-bit number, s a string, q a 16-bit number, b a boolean and ay an
        // array of bytes.
        return QStringLiteral(
            "<interface name=\"org.velora.DDE.Conversation\">"
            "<method name=\"Connect\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"conversation\" type=\"t\" direction=\"out\"/></method>"
            "<method name=\"WildConnect\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"pairs\" type=\"a(ss)\" direction=\"out\"/></method>"
            "<method name=\"Disconnect\"><arg name=\"conversation\" type=\"t\" direction=\"in\"/></method>"
            "<method name=\"Request\"><arg type=\"t\" direction=\"in\"/><arg name=\"item\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"format\" type=\"q\" direction=\"in\"/><arg name=\"data\" type=\"ay\" direction=\"out\"/></method>"
            "<method name=\"Poke\"><arg type=\"t\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"q\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/></method>"
            "<method name=\"Execute\"><arg type=\"t\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/></method>"
            "<method name=\"AdviseStart\"><arg type=\"t\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"q\" direction=\"in\"/><arg name=\"hot\" type=\"b\" direction=\"in\"/></method>"
            "<method name=\"AdviseStop\"><arg type=\"t\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"q\" direction=\"in\"/></method>"
            "<signal name=\"AdviseData\"><arg type=\"t\"/><arg type=\"s\"/><arg type=\"q\"/><arg type=\"ay\"/></signal>"
            "<signal name=\"ConversationClosed\"><arg type=\"t\"/></signal>"
            "</interface>");
    }

    CDdeInstance* Instance() const { return m_inst; }
    void Serve(const QDBusMessage& message);
    std::size_t KnownCallerCount() const { return m_callers ? m_callers->Size() : 0; }

private:
    CDdeInstance* m_inst;
    std::unique_ptr<CDdeServiceObject> m_object;
    std::unique_ptr<CBusCallerCache> m_callers;
    std::string m_name;
    QString m_connName;
    // QDBusConnection has no default constructor; an empty name gives one that is not connected.
    QDBusConnection m_conn{QString()};
};

class CDdeInstance;

// Receives the signals of the instance's connection; it goes before the connection does.
class CDdeSignalReceiver : public QObject
{
    Q_OBJECT
public:
    // The SLOT() form of connect needs a class with Q_OBJECT, which CDdeInstance lacks, so this
    // one takes the signals and passes them on.
    explicit CDdeSignalReceiver(CDdeInstance* inst) : m_inst(inst) {}
public slots:
    void OnAdviseSignal(const QDBusMessage& msg);
    void OnClosedSignal(const QDBusMessage& msg);
    void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    CDdeInstance* m_inst;
};

class CDdeInstance : public QObject
{
public:
    CDdeInstance(DWORD id, PFNCALLBACK cb, DWORD afCmd) : m_id(id), m_callback(cb), m_afCmd(afCmd) {}
    ~CDdeInstance() override;

    bool Open()
    {
        // The address is kept because services registered later must join the same bus.
        m_address = SessionBusAddress();
        if (m_address.isEmpty())
            return false;
        m_connName = NewConnectionName();
        m_conn = QDBusConnection::connectToBus(m_address, m_connName);
        if (!m_conn.isConnected()) {
            // Qt keeps a connection under its name even when connecting failed, so the name is
            // dropped here. The emptied m_connName then tells the destructor that there is nothing
            // to close.
            QDBusConnection::disconnectFromBus(m_connName);
            m_connName.clear();
            return false;
        }
        m_receiver = std::make_unique<CDdeSignalReceiver>(this);
        // The empty service name accepts this signal from any sender. The slot takes the whole
        // message because FindClientConv needs the sender as well as the number.
        m_conn.connect(QString(), kPath, kInterface, QStringLiteral("AdviseData"), m_receiver.get(),
                       SLOT(OnAdviseSignal(QDBusMessage)));
        m_conn.connect(QString(), kPath, kInterface, QStringLiteral("ConversationClosed"), m_receiver.get(),
                       SLOT(OnClosedSignal(QDBusMessage)));
        // A partner that dies says nothing itself. The bus reports that its unique name has lost
        // its owner, and PartnerGone ends the conversations from that.
        m_conn.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), m_receiver.get(),
                       SLOT(OnNameOwnerChanged(QString,QString,QString)));
        return true;
    }

    DWORD m_id;
    PFNCALLBACK m_callback;
    DWORD m_afCmd;
    UINT m_lastError = DMLERR_NO_ERROR;
    QString m_address;
    QString m_connName;
    QDBusConnection m_conn{QString()};
    std::unique_ptr<CDdeSignalReceiver> m_receiver;
    std::vector<std::unique_ptr<CDdeService>> m_services;
    // Not guarded by Lock(), so it is to be used on the instance's own thread.
    std::map<std::uintptr_t, std::unique_ptr<Conversation>> m_convs;
    std::map<DWORD, std::unique_ptr<PendingTransaction>> m_pending;
    // Is 0 or 1, as DdeClientTransaction refuses a second synchronous wait with DMLERR_REENTRANCY.
    int m_nSyncWaits = 0;
    // Callbacks held back during a synchronous wait, in the order in which they came.
    std::vector<std::function<void()>> m_deferred;

    HDDEDATA Call(UINT type, UINT fmt, Conversation* c, HSZ h1, HSZ h2, HDDEDATA data, std::uintptr_t d1,
                  std::uintptr_t d2)
    {
        // Without a callback the answer is null, which Serve takes as a refusal of a connection,
        // request or advise loop.
        return m_callback ? m_callback(type, fmt, c ? AsHconv(c) : nullptr, h1, h2, data, d1, d2) : nullptr;
    }

    // The new entry stays owned by m_convs. The caller has to fill in the names and the partner's
    // data before anything looks for them.
    Conversation* AddConversation(bool client)
    {
        auto c = std::make_unique<Conversation>();
        Conversation* p = c.get();
        p->inst = this;
        p->client = client;
        {
            std::lock_guard<std::recursive_mutex> lock(Lock());
            p->handle = g_nextConversation++;
            Conversations()[p->handle] = p;
        }
        m_convs[p->handle] = std::move(c);
        return p;
    }

    // Takes it out of every table; the caller holds it until it has told whoever needs to know.
    std::unique_ptr<Conversation> Detach(Conversation* c)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(Lock());
            Conversations().erase(c->handle);
        }
        auto it = m_convs.find(c->handle);
        // Null means that somebody has already taken this conversation out. Callers stop there, so
        // its end is told once.
        if (it == m_convs.end())
            return nullptr;
        std::unique_ptr<Conversation> owned = std::move(it->second);
        m_convs.erase(it);
        // Transactions still waiting on this conversation go with it, so no XTYP_XACT_COMPLETE
        // follows its end.
        for (auto p = m_pending.begin(); p != m_pending.end();)
            p = p->second->conv == owned->handle ? m_pending.erase(p) : std::next(p);
        return owned;
    }

    // The partner went away (its name vanished or it said so): the callback hears of it once.
    void Lost(Conversation* c)
    {
        // Detaching comes before the callback: a DdeDisconnect made from inside it then finds no
        // conversation and merely clears the ended entry. The object itself lives until this
        // method returns, so the callback still gets its handle.
        std::unique_ptr<Conversation> gone = Detach(c);
        if (!gone)
            return;
        {
            // Noted before the callback runs, so that a transaction tried from inside it already
            // fails with DMLERR_NO_CONV_ESTABLISHED.
            std::lock_guard<std::recursive_mutex> lock(Lock());
            EndedConversations()[gone->handle] = m_id;
        }
        Call(XTYP_DISCONNECT, 0, gone.get(), nullptr, nullptr, nullptr, 0, IsSelf(gone.get()) ? 1 : 0);
    }

    bool IsSelf(const Conversation* c) const
    {
        // Client calls leave by m_conn while services answer on connections of their own. A client
        // end therefore compares the server's name with the services' names, and a server end
        // compares the client's name with m_conn.
        if (c->client) {
            for (const auto& s : m_services)
                if (s->Connection().baseService() == c->serverName)
                    return true;
            return false;
        }
        return c->clientName == m_conn.baseService();
    }

    // A partner whose unique name is gone ends its conversations.
    void PartnerGone(const QString& name)
    {
        if (Defer([this, name] { PartnerGone(name); }))
            return;
        // The handles are gathered first because Lost erases from m_convs, and its callback may
        // end further conversations. For the same reason each handle is looked up again before
        // use.
        std::vector<std::uintptr_t> handles;
        for (auto& [h, c] : m_convs)
            if ((c->client ? c->serverName : c->clientName) == name)
                handles.push_back(h);
        for (std::uintptr_t h : handles) {
            Conversation* c = ConversationOf(reinterpret_cast<HCONV>(h));
            if (c && c->inst == this)
                Lost(c);
        }
    }

    void RunAdvise(const std::string& topic, const std::string& item);
    void Complete(DWORD id);

    // While a synchronous transaction waits, the instance's other callbacks wait too, so that
    // nothing reaches the caller before the transaction has answered.
    bool Defer(std::function<void()> f)
    {
        // True means that the work was stored and the caller must return at once; false means that
        // it should go on itself.
        if (m_nSyncWaits == 0)
            return false;
        m_deferred.push_back(std::move(f));
        return true;
    }
    void RunDeferred()
    {
        if (m_nSyncWaits > 0 || m_deferred.empty())
            return;
        const DWORD id = m_id;
        // Queued rather than run here, so that the synchronous transaction returns to its caller
        // before any held-back callback runs. The id is captured to find out later whether the
        // instance is still there.
        QMetaObject::invokeMethod(this, [id] {
            CDdeInstance* inst = InstanceOf(id);
            if (!inst)
                return;
            std::vector<std::function<void()>> run;
            // The list is emptied before it is run: whatever defers itself again goes into the new
            // list and cannot disturb this loop.
            run.swap(inst->m_deferred);
            // Each function may run application code that ends the instance, so the id is checked
            // before every one.
            for (auto& f : run)
                if (InstanceOf(id) == inst)
                    f();
        }, Qt::QueuedConnection);
    }

    void OnAdviseSignal(const QDBusMessage& msg)
    {
        if (Defer([this, msg] { OnAdviseSignal(msg); }))
            return;
        const QList<QVariant> a = msg.arguments();
        // The four arguments are conversation number, item, format and bytes; a signal with
        // another count is ignored.
        if (a.size() != 4)
            return;
        Conversation* c = FindClientConv(msg.service(), a[0].toULongLong());
        if (!c)
            return;
        const UINT fmt = a[2].toUInt();
        const QByteArray bytes = a[3].toByteArray();
        const std::string item = QStringToSjis(a[1].toString());
        // Lives for the callback only, so the application must copy what it wants to keep. A warm
        // loop's notice carries no bytes and gives a handle to an empty block.
        HDDEDATA h = NewBlock(std::vector<BYTE>(bytes.begin(), bytes.end()), fmt, item);
        CTempString t(c->topic), i(item);
        Call(XTYP_ADVDATA, fmt, c, t.get(), i.get(), h, 0, 0);
        FreeBlock(h);
    }
    void OnClosedSignal(const QDBusMessage& msg)
    {
        if (Defer([this, msg] { OnClosedSignal(msg); }))
            return;
        const QList<QVariant> a = msg.arguments();
        if (a.size() != 1)
            return;
        if (Conversation* c = FindClientConv(msg.service(), a[0].toULongLong()))
            Lost(c);
    }

public:
    // Sender and number must both match, because each server process counts its own conversations
    // and two of them may both have given out number 7.
    Conversation* FindClientConv(const QString& sender, quint64 remote)
    {
        for (auto& [h, c] : m_convs)
            if (c->client && c->serverName == sender && c->remote == remote)
                return c.get();
        return nullptr;
    }
};

void CDdeSignalReceiver::OnAdviseSignal(const QDBusMessage& msg)
{
    m_inst->OnAdviseSignal(msg);
}

void CDdeSignalReceiver::OnClosedSignal(const QDBusMessage& msg)
{
    m_inst->OnClosedSignal(msg);
}

void CDdeSignalReceiver::OnNameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    // Unique bus names start with a colon, and conversations are kept by those. An empty new owner
    // means that the connection has left the bus; changes of well-known names are of no interest
    // here.
    if (newOwner.isEmpty() && name.startsWith(QLatin1Char(':')))
        m_inst->PartnerGone(name);
}

CDdeInstance::~CDdeInstance()
{
    // Partners hear that the conversations end.
    std::vector<Conversation*> convs;
    // Collected first because Detach erases from m_convs, which must not happen while it is being
    // walked.
    for (auto& [h, c] : m_convs)
        convs.push_back(c.get());
    for (Conversation* c : convs) {
        std::unique_ptr<Conversation> gone = Detach(c);
        if (!gone)
            continue;
        if (gone->client) {
            QDBusMessage m = QDBusMessage::createMethodCall(gone->serverName, kPath, kInterface, QStringLiteral("Disconnect"));
            m << QVariant::fromValue<qulonglong>(gone->remote);
            // NoBlock sends the call without waiting for an answer, so a hanging server cannot
            // hold up the end of the instance.
            m_conn.call(m, QDBus::NoBlock);
        } else if (gone->svc) {
            QDBusMessage s = QDBusMessage::createTargetedSignal(gone->clientName, kPath, kInterface,
                                                                QStringLiteral("ConversationClosed"));
            s << QVariant::fromValue<qulonglong>(gone->handle);
            gone->svc->Connection().send(s);
        }
    }
    m_pending.clear();
    // Has to follow the loop above, which still sends ConversationClosed over the services'
    // connections.
    m_services.clear();
    m_receiver.reset();
    {
        // Only this instance's ended handles are removed; the table is shared with the others.
        std::lock_guard<std::recursive_mutex> lock(Lock());
        for (auto it = EndedConversations().begin(); it != EndedConversations().end();)
            it = it->second == m_id ? EndedConversations().erase(it) : std::next(it);
    }
    if (!m_connName.isEmpty()) {
        m_conn = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_connName);
    }
}

// Connection, bus name and object must all succeed. Registering the name fails when another
// program holds it, and then everything is undone here and m_connName emptied, so that the
// destructor has nothing left to close.
bool CDdeService::Open(const QString& address)
{
    m_connName = NewConnectionName();
    m_conn = QDBusConnection::connectToBus(address, m_connName);
    m_object = std::make_unique<CDdeServiceObject>(this);
    if (!m_conn.isConnected() || !m_conn.registerService(QString::fromStdString(DdeServiceBusName(m_name))) ||
        !m_conn.registerVirtualObject(kPath, m_object.get(), QDBusConnection::SingleNode)) {
        m_object.reset();
        m_conn = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_connName);
        m_connName.clear();
        return false;
    }
    m_callers = std::make_unique<CBusCallerCache>(m_conn);
    return true;
}

QString CDdeServiceObject::introspect(const QString&) const
{
    return CDdeService::Introspection();
}

bool CDdeServiceObject::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    // False tells Qt that the message was not handled here, which leaves calls for other
    // interfaces to Qt.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kInterface)
        return false;
    // Tells Qt that the answer comes later: Serve sends it once the application's callback has
    // returned.
    message.setDelayedReply(true);
    // Served on the instance's own thread, from its event loop.
    QMetaObject::invokeMethod(m_service->Instance(), [self = QPointer<QObject>(this), this, message] {
        // The service may have been unregistered while this call was queued. Close deletes this
        // object, so as long as it lives, m_service does too.
        if (self)
            m_service->Serve(message);
    }, Qt::QueuedConnection);
    return true;
}

void CDdeService::Serve(const QDBusMessage& message)
{
    QDBusConnection conn = m_conn;
    const QString sender = message.service();
    auto error = [&](const QString& name, const char* text) {
        conn.send(message.createErrorReply(name, QString::fromLatin1(text)));
    };
    // The caller's user is checked before the member and its arguments, so a call from another
    // user reaches no callback and no conversation.
    if (!m_callers || !m_callers->IsOwnUser(sender))
        return error(kErrRefused, "caller is another user");
    const QString member = message.member();
    // Arguments of other types are refused before anything reads them: a string is never
    // taken for a conversation, nor a number for a topic.
    static const std::pair<const char*, const char*> kMembers[] = {
        {"Connect", "s"},  {"WildConnect", "s"}, {"Disconnect", "t"},  {"Request", "tsq"},
        {"Poke", "tsqay"}, {"Execute", "tay"},   {"AdviseStart", "tsqb"}, {"AdviseStop", "tsq"},
    };
    const auto known = std::find_if(std::begin(kMembers), std::end(kMembers),
                                    [&](const auto& m) { return member == QLatin1String(m.first); });
    if (known == std::end(kMembers))
        return error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "unknown method");
    if (RefuseWrongArguments(conn, message, known->second))
        return;
    // The signature has been compared by now, so the arguments can be read by position. For Poke,
    // "tsqay" puts the conversation in a[0], the item in a[1], the format in a[2] and the bytes in
    // a[3].
    const QList<QVariant> a = message.arguments();
    CDdeInstance* inst = m_inst;
    CTempString service(m_name);

    if (member == QLatin1String("Connect")) {
        const std::string topic = QStringToSjis(a[0].toString());
        CTempString t(topic);
        CONVCONTEXT cc{sizeof(CONVCONTEXT), 0, 0, CP_WINANSI, 0, 0};
        // The caller is this very instance when the call came in over its client connection.
        const bool self = sender == inst->m_conn.baseService();
        if (!inst->Call(XTYP_CONNECT, 0, nullptr, t.get(), service.get(), nullptr, reinterpret_cast<std::uintptr_t>(&cc),
                        self ? 1 : 0)) {
            // A refusal is an ordinary reply of 0, which the client's DdeConnect reports as
            // DMLERR_NO_CONV_ESTABLISHED.
            conn.send(message.createReply(QVariant::fromValue<qulonglong>(0)));
            return;
        }
        Conversation* c = inst->AddConversation(false);
        c->svc = this;
        c->service = m_name;
        c->topic = topic;
        c->clientName = sender;
        // Remembered before the confirm callback, which may end the new conversation and with it
        // the object behind c.
        const std::uintptr_t h = c->handle;
        inst->Call(XTYP_CONNECT_CONFIRM, 0, c, t.get(), service.get(), nullptr, 0, self ? 1 : 0);
        // Looks the handle up again: if the callback has already disconnected, the client gets 0
        // and starts no conversation that has no other end.
        conn.send(message.createReply(QVariant::fromValue<qulonglong>(ConversationOf(reinterpret_cast<HCONV>(h)) ? h : 0)));
        return;
    }
    if (member == QLatin1String("WildConnect")) {
        const std::string topic = QStringToSjis(a[0].toString());
        // An empty topic asks for every topic, which the callback is told by a null handle instead
        // of a handle to an empty text.
        std::unique_ptr<CTempString> t;
        if (!topic.empty())
            t = std::make_unique<CTempString>(topic);
        HDDEDATA h = inst->Call(XTYP_WILDCONNECT, 0, nullptr, t ? t->get() : nullptr, service.get(), nullptr, 0, 0);
        QList<DdeTopicPair> pairs;
        bool present = false;
        const QByteArray bytes = TakeCallbackData(h, present);
        const auto* p = reinterpret_cast<const HSZPAIR*>(bytes.constData());
        // Stops at the end of the block even without the closing null pair, and skips an
        // incomplete last one. With pairs of 16 bytes, a block of 40 gives two: the third would
        // need 48.
        for (std::size_t i = 0; (i + 1) * sizeof(HSZPAIR) <= static_cast<std::size_t>(bytes.size()); ++i) {
            HSZPAIR pair;
            // Copied out because the byte array promises no alignment for a structure of pointers.
            std::memcpy(&pair, p + i, sizeof pair);
            if (!pair.hszSvc && !pair.hszTopic)
                break;
            // String handles mean nothing in another process, so the pairs go out as text.
            pairs.push_back(DdeTopicPair{SjisToQString(TextOf(pair.hszSvc)), SjisToQString(TextOf(pair.hszTopic))});
        }
        conn.send(message.createReply(QVariant::fromValue(pairs)));
        return;
    }

    // The rest name a conversation, which must be the caller's own.
    Conversation* c = ConversationOf(reinterpret_cast<HCONV>(static_cast<std::uintptr_t>(a[0].toULongLong())));
    // An unknown number, a client-side handle, another instance's conversation and another
    // client's all get the same answer.
    if (!c || c->client || c->inst != inst || c->clientName != sender)
        return error(kErrNotProcessed, "no such conversation");
    CTempString topic(c->topic);
    const bool self = inst->IsSelf(c);

    if (member == QLatin1String("Disconnect")) {
        // Taken out of the tables before the callback, which still sees the handle because gone
        // holds the object.
        std::unique_ptr<Conversation> gone = inst->Detach(c);
        inst->Call(XTYP_DISCONNECT, 0, gone.get(), nullptr, nullptr, nullptr, 0, self ? 1 : 0);
        conn.send(message.createReply());
        return;
    }
    if (member == QLatin1String("Request")) {
        const std::string item = QStringToSjis(a[1].toString());
        CTempString i(item);
        HDDEDATA h = inst->Call(XTYP_REQUEST, a[2].toUInt(), c, topic.get(), i.get(), nullptr, 0, 0);
        bool present = false;
        const QByteArray bytes = TakeCallbackData(h, present);
        // An empty block still counts as an answer and is sent as zero bytes; only a missing one
        // makes an error.
        if (!present)
            return error(kErrNotProcessed, "request not processed");
        conn.send(message.createReply(QVariant(bytes)));
        return;
    }
    if (member == QLatin1String("Poke") || member == QLatin1String("Execute")) {
        const bool poke = member == QLatin1String("Poke");
        const QByteArray bytes = a[poke ? 3 : 1].toByteArray();
        const std::string item = poke ? QStringToSjis(a[1].toString()) : std::string();
        const UINT fmt = poke ? a[2].toUInt() : 0;
        std::unique_ptr<CTempString> i;
        if (poke)
            i = std::make_unique<CTempString>(item);
        // The callback can read this block while it runs. It is freed right after, whatever the
        // callback returned.
        HDDEDATA data = NewBlock(std::vector<BYTE>(bytes.begin(), bytes.end()), fmt, item);
        HDDEDATA r = inst->Call(poke ? XTYP_POKE : XTYP_EXECUTE, fmt, c, topic.get(), i ? i->get() : nullptr, data, 0, 0);
        FreeBlock(data);
        // For these two types the callback returns DDE flags in place of a handle. DDE_FACK is
        // tested first, so an answer with both flags set counts as accepted.
        const auto ack = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(r));
        if (ack & DDE_FACK)
            conn.send(message.createReply());
        else if (ack & DDE_FBUSY)
            error(kErrBusy, "server busy");
        else
            error(kErrNotProcessed, "not processed");
        return;
    }
    if (member == QLatin1String("AdviseStart")) {
        const std::string item = QStringToSjis(a[1].toString());
        const UINT fmt = a[2].toUInt();
        CTempString i(item);
        if (!inst->Call(XTYP_ADVSTART, fmt, c, topic.get(), i.get(), nullptr, 0, 0))
            return error(kErrNotProcessed, "advise refused");
        if (Conversation* still = ConversationOf(reinterpret_cast<HCONV>(c->handle))) {
            auto& links = still->links;
            // A repeated start for the same item and format only changes hot, so that one change
            // of the data does not send two signals.
            auto same = std::find_if(links.begin(), links.end(), [&](const AdviseLink& l) {
                return l.fmt == fmt && SjisCompareNoCase(l.item, item) == 0;
            });
            if (same == links.end())
                links.push_back(AdviseLink{item, fmt, a[3].toBool()});
            else
                same->hot = a[3].toBool();
        }
        conn.send(message.createReply());
        return;
    }
    if (member == QLatin1String("AdviseStop")) {
        const std::string item = QStringToSjis(a[1].toString());
        const UINT fmt = a[2].toUInt();
        auto& links = c->links;
        const auto before = links.size();
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const AdviseLink& l) { return l.fmt == fmt && SjisCompareNoCase(l.item, item) == 0; }),
                    links.end());
        // Without such a loop the callback is not called at all. When there was one, it has been
        // removed before XTYP_ADVSTOP is delivered.
        if (links.size() == before)
            return error(kErrNotProcessed, "no advise loop");
        CTempString i(item);
        inst->Call(XTYP_ADVSTOP, fmt, c, topic.get(), i.get(), nullptr, 0, 0);
        conn.send(message.createReply());
        return;
    }
    // The branches above cover the names in kMembers. This line is reached only when a name is
    // added there without a branch of its own.
    error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "unknown method");
}

void CDdeInstance::RunAdvise(const std::string& topic, const std::string& item)
{
    // A snapshot of handles: a callback may end conversations.
    std::vector<std::uintptr_t> handles;
    for (auto& [h, c] : m_convs)
        if (!c->client && SjisCompareNoCase(c->topic, topic) == 0)
            handles.push_back(h);
    for (std::uintptr_t h : handles) {
        Conversation* c = ConversationOf(reinterpret_cast<HCONV>(h));
        if (!c || c->inst != this)
            continue;
        // A copy, because the callback may start or stop loops of this conversation while they are
        // being walked.
        const std::vector<AdviseLink> links = c->links;
        for (const AdviseLink& l : links) {
            if (SjisCompareNoCase(l.item, item) != 0)
                continue;
            // The callback made for the previous link may have ended the conversation.
            c = ConversationOf(reinterpret_cast<HCONV>(h));
            if (!c)
                break;
            QByteArray bytes;
            // Only a hot loop asks the application for data. If it gives none, nothing is sent for
            // this link.
            if (l.hot) {
                CTempString t(c->topic), i(l.item);
                HDDEDATA d = Call(XTYP_ADVREQ, l.fmt, c, t.get(), i.get(), nullptr, 1, 0);
                bool present = false;
                bytes = TakeCallbackData(d, present);
                c = ConversationOf(reinterpret_cast<HCONV>(h));
                if (!c || !present)
                    continue;
            }
            QDBusMessage s = QDBusMessage::createTargetedSignal(c->clientName, kPath, kInterface, QStringLiteral("AdviseData"));
            s << QVariant::fromValue<qulonglong>(c->handle) << SjisToQString(l.item)
              << QVariant::fromValue<ushort>(static_cast<ushort>(l.fmt)) << bytes;
            // Goes out over the service's connection, as the client compares the sender with the
            // server name it stored. The same signal sent from m_conn would find no conversation
            // there.
            c->svc->Connection().send(s);
        }
    }
}

UINT TimeoutError(UINT type)
{
    // The two flags are masked off first, so XTYP_ADVSTART with XTYPF_NODATA still gives
    // DMLERR_ADVACKTIMEOUT.
    switch (type & ~(XTYPF_NODATA | XTYPF_ACKREQ)) {
    case XTYP_POKE:
        return DMLERR_POKEACKTIMEOUT;
    case XTYP_EXECUTE:
        return DMLERR_EXECACKTIMEOUT;
    case XTYP_ADVSTART:
        return DMLERR_ADVACKTIMEOUT;
    case XTYP_ADVSTOP:
        return DMLERR_UNADVACKTIMEOUT;
    default:
        return DMLERR_DATAACKTIMEOUT;
    }
}

// Translates an error that came back as a reply, while TimeoutError serves a wait that ran out on
// this side. Names without a case of their own, such as a refused caller's, end as
// DMLERR_NOTPROCESSED.
UINT ReplyError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == kErrBusy)
        return DMLERR_BUSY;
    if (name == kErrNotProcessed)
        return DMLERR_NOTPROCESSED;
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return DMLERR_DATAACKTIMEOUT;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return DMLERR_NO_CONV_ESTABLISHED;
    return DMLERR_NOTPROCESSED;
}

// The outcome of a transaction's reply: the data handle (requests) or TRUE, else null.
HDDEDATA ResultOf(CDdeInstance* inst, UINT type, UINT fmt, const std::string& item, const QDBusMessage& reply)
{
    // Anything but a proper reply sets the instance's last error, so callers only need to look at
    // the null result.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        inst->m_lastError = ReplyError(reply);
        return nullptr;
    }
    if ((type & ~(XTYPF_NODATA | XTYPF_ACKREQ)) == XTYP_REQUEST) {
        // A reply without arguments gives an empty array here, and so a handle to an empty block
        // rather than null.
        const QByteArray bytes = reply.arguments().value(0).toByteArray();
        return NewBlock(std::vector<BYTE>(bytes.begin(), bytes.end()), fmt, item);
    }
    return kTrueData;
}

void CDdeInstance::Complete(DWORD id)
{
    // A reply that arrives during a synchronous wait is held back and comes through here again
    // later.
    if (Defer([this, id] { Complete(id); }))
        return;
    auto it = m_pending.find(id);
    // The id is missing when the transaction was abandoned or its conversation has ended.
    if (it == m_pending.end())
        return;
    // Moved out before the callback, so that one which abandons this id finds nothing to erase,
    // while p keeps the watcher and its reply alive.
    std::unique_ptr<PendingTransaction> p = std::move(it->second);
    m_pending.erase(it);
    Conversation* c = ConversationOf(reinterpret_cast<HCONV>(p->conv));
    if (!c)
        return;
    HDDEDATA h = ResultOf(this, p->type, p->fmt, p->item, p->watcher->reply());
    // Only a request's block has to be freed after the callback; TRUE and null have nothing behind
    // them.
    const bool isData = h && h != kTrueData;
    CTempString t(c->topic), i(p->item);
    Call(XTYP_XACT_COMPLETE, p->fmt, c, t.get(), i.get(), isData ? h : (h ? kTrueData : nullptr), id,
         h ? DDE_FACK : 0);
    if (isData)
        FreeBlock(h);
}

} // namespace

// Adds up the callers that each service of the instance remembers; an unknown instance gives 0.
std::size_t DdeKnownCallerCount(DWORD idInst)
{
    CDdeInstance* inst = InstanceOf(idInst);
    std::size_t n = 0;
    if (inst)
        for (const auto& s : inst->m_services)
            n += s->KnownCallerCount();
    return n;
}

// Client and server work out the same bus name from a service name in whatever ASCII case. Bytes
// other than A-Z and 0-9 become an underscore and two hex digits: "My-App" gives
// org.velora.DDE.S_MY_2DAPP. The underscore itself becomes _5F, so different names cannot meet.
// The S_ keeps the last part from starting with a digit, which D-Bus forbids.
std::string DdeServiceBusName(const std::string& service)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name = "org.velora.DDE.S_";
    // Has to be unsigned: a Shift-JIS byte of 0x80 or more would otherwise be negative, and c >> 4
    // would index outside hex.
    for (unsigned char c : SjisToUpperAscii(service)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += static_cast<char>(c);
        } else {
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

// The calling thread becomes the instance's thread. Its callbacks are delivered there from queued
// events, so that thread needs a running event loop.
UINT DdeInitialize(DWORD* pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD)
{
    if (!pidInst || !QCoreApplication::instance())
        return DMLERR_INVALIDPARAMETER;
    // The registration is needed once per process; the static initialiser runs once, however many
    // instances are made.
    static const int registered = [] {
        qDBusRegisterMetaType<DdeTopicPair>();
        qDBusRegisterMetaType<QList<DdeTopicPair>>();
        return 1;
    }();
    (void)registered;
    DWORD id;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        id = g_nextInstance++;
    }
    auto inst = std::make_unique<CDdeInstance>(id, pfnCallback, afCmd);
    if (!inst->Open())
        return DMLERR_SYS_ERROR;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // The instance becomes visible only after Open has succeeded. On failure the unique_ptr
    // deletes it and *pidInst is left untouched.
    Instances()[id] = inst.release();
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD idInst)
{
    CDdeInstance* inst = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        auto it = Instances().find(idInst);
        if (it == Instances().end())
            return FALSE;
        inst = it->second;
        // Taken out before it is deleted, so that whatever asks for this id from now on is told it
        // is gone. The deletion itself is outside the lock because it sends messages on the bus.
        Instances().erase(it);
    }
    delete inst;
    return TRUE;
}

UINT DdeGetLastError(DWORD idInst)
{
    CDdeInstance* inst = InstanceOf(idInst);
    if (!inst)
        return DMLERR_DLL_NOT_INITIALIZED;
    const UINT e = inst->m_lastError;
    // Reading the error clears it, so a second call returns DMLERR_NO_ERROR until something fails
    // again.
    inst->m_lastError = DMLERR_NO_ERROR;
    return e;
}

HSZ DdeCreateStringHandle(DWORD idInst, const char* psz, int)
{
    if (!InstanceOf(idInst) || !psz)
        return nullptr;
    return MakeString(psz);
}

BOOL DdeFreeStringHandle(DWORD, HSZ hsz)
{
    return hsz && FreeString(hsz) ? TRUE : FALSE;
}

// Adds a reference, which the application gives back with DdeFreeStringHandle. This is how a
// handle received in a callback outlives that callback.
BOOL DdeKeepStringHandle(DWORD, HSZ hsz)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Strings().find(reinterpret_cast<std::uintptr_t>(hsz));
    if (it == Strings().end())
        return FALSE;
    ++it->second.refs;
    return TRUE;
}

DWORD DdeQueryString(DWORD, HSZ hsz, char* psz, DWORD cchMax, int)
{
    std::string text;
    if (!hsz || !TextOf(hsz, text))
        return 0;
    // Without a buffer the answer is the length in bytes, not counting the closing zero.
    if (!psz)
        return static_cast<DWORD>(text.size());
    if (cchMax == 0)
        return 0;
    // cchMax counts the closing zero, so a buffer of 4 takes 3 bytes of text at most.
    const std::size_t n = SjisCutLength(text, cchMax - 1);
    std::memcpy(psz, text.data(), n);
    psz[n] = '\0';
    return static_cast<DWORD>(n);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2)
{
    // Equal texts share one handle, so the handles' order is the answer.
    const auto a = reinterpret_cast<std::uintptr_t>(hsz1), b = reinterpret_cast<std::uintptr_t>(hsz2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, const BYTE* pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd)
{
    if (!InstanceOf(idInst))
        return nullptr;
    // The vector starts out filled with zeros. With a null pSrc the block still has its full size,
    // and the application can fill it through DdeAccessData.
    std::vector<BYTE> bytes(static_cast<std::size_t>(cbOff) + cb);
    if (pSrc && cb)
        std::memcpy(bytes.data() + cbOff, pSrc, cb);
    return NewBlock(std::move(bytes), wFmt, TextOf(hszItem), (afCmd & HDATA_APPOWNED) != 0);
}

DWORD DdeGetData(HDDEDATA hData, BYTE* pDst, DWORD cbMax, DWORD cbOff)
{
    DataBlock* b = BlockOf(hData);
    // An offset equal to the size is allowed and leaves 0 bytes; one beyond it is refused, as the
    // subtraction below would wrap.
    if (!b || cbOff > b->bytes.size())
        return 0;
    const DWORD avail = static_cast<DWORD>(b->bytes.size() - cbOff);
    if (!pDst)
        return avail;
    // From a block of 10 bytes with cbOff 4 and cbMax 100, 6 bytes are copied. With a null pDst
    // the same 6 would have been returned as the size to provide.
    const DWORD n = std::min(avail, cbMax);
    if (n)
        std::memcpy(pDst, b->bytes.data() + cbOff, n);
    return n;
}

// The pointer leads straight into the block and holds until the block is freed.
BYTE* DdeAccessData(HDDEDATA hData, DWORD* pcbDataSize)
{
    DataBlock* b = BlockOf(hData);
    if (!b)
        return nullptr;
    if (pcbDataSize)
        *pcbDataSize = static_cast<DWORD>(b->bytes.size());
    // An empty vector may give a null pointer, which would look like a failure. This byte stands
    // in for it and, with the reported size of 0, is not to be used.
    static BYTE empty = 0;
    return b->bytes.empty() ? &empty : b->bytes.data();
}

// Access takes no lock and makes no copy, so there is nothing to undo; the result just tells
// whether the handle is known.
BOOL DdeUnaccessData(HDDEDATA hData)
{
    return BlockOf(hData) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA hData)
{
    return FreeBlock(hData) ? TRUE : FALSE;
}

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ, UINT afCmd)
{
    CDdeInstance* inst = InstanceOf(idInst);
    if (!inst)
        return nullptr;
    if (inst->m_afCmd & APPCMD_CLIENTONLY) {
        inst->m_lastError = DMLERR_DLL_USAGE;
        return nullptr;
    }
    auto& services = inst->m_services;
    if (afCmd & DNS_UNREGISTER) {
        std::string name;
        // A null name takes back all of the instance's services; destroying each one closes its
        // connection.
        if (!hsz1) {
            services.clear();
            return kTrueData;
        }
        if (!TextOf(hsz1, name))
            return nullptr;
        const auto before = services.size();
        services.erase(std::remove_if(services.begin(), services.end(),
                                      [&](const auto& s) { return SjisCompareNoCase(s->Name(), name) == 0; }),
                       services.end());
        return services.size() != before ? kTrueData : nullptr;
    }
    if (afCmd & DNS_REGISTER) {
        std::string name;
        if (!hsz1 || !TextOf(hsz1, name) || name.empty()) {
            inst->m_lastError = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        // Registering a name again, in whatever case, succeeds without a second connection.
        for (const auto& s : services)
            if (SjisCompareNoCase(s->Name(), name) == 0)
                return kTrueData;
        auto s = std::make_unique<CDdeService>(inst, name);
        if (!s->Open(inst->m_address)) {
            inst->m_lastError = DMLERR_SYS_ERROR;
            return nullptr;
        }
        services.push_back(std::move(s));
        return kTrueData;
    }
    // Reached with neither flag set: nothing changes and the call succeeds.
    return kTrueData;
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, CONVCONTEXT*)
{
    CDdeInstance* inst = InstanceOf(idInst);
    if (!inst)
        return nullptr;
    std::string service, topic;
    // An empty topic is allowed as long as its handle is known; an empty service name is not.
    if (!TextOf(hszService, service) || !TextOf(hszTopic, topic) || service.empty()) {
        inst->m_lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    QDBusConnection conn = inst->m_conn;
    const QString busName = QString::fromStdString(DdeServiceBusName(service));
    QDBusConnectionInterface* bus = conn.interface();
    const QDBusReply<QString> owner = bus ? bus->serviceOwner(busName) : QDBusReply<QString>();
    // Only a program of our own user may answer for a service.
    if (!owner.isValid() || !IsOwnBusUser(conn, owner.value())) {
        inst->m_lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    // The call goes to the unique name whose user was just checked. Sent to the service name, it
    // could reach another program if the name changed hands in between.
    QDBusMessage m = QDBusMessage::createMethodCall(owner.value(), kPath, kInterface, QStringLiteral("Connect"));
    m << SjisToQString(topic);
    const QDBusPendingCall call = conn.asyncCall(m, kConnectTimeoutMs + 1000);
    if (!WaitForReply(call, kConnectTimeoutMs)) {
        // The wait may have ended the instance; one that is gone has closed its connection,
        // which ends whatever the server grants it.
        if (InstanceOf(idInst) != inst)
            return nullptr;
        inst->m_lastError = DMLERR_NO_CONV_ESTABLISHED;
        // A conversation the server grants after we stopped waiting is nobody's: end it there.
        auto* late = new QDBusPendingCallWatcher(call, inst);
        const QString server = owner.value();
        QObject::connect(late, &QDBusPendingCallWatcher::finished, inst, [late, inst, server] {
            const QDBusMessage reply = late->reply();
            // A late error or a refusal gives 0, and then there is nothing to end.
            const quint64 remote =
                reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toULongLong() : 0;
            if (remote) {
                QDBusMessage end = QDBusMessage::createMethodCall(server, kPath, kInterface, QStringLiteral("Disconnect"));
                end << QVariant::fromValue<qulonglong>(remote);
                inst->m_conn.call(end, QDBus::NoBlock);
            }
            late->deleteLater();
        });
        return nullptr;
    }
    inst = InstanceOf(idInst); // the wait may have ended it
    if (!inst)
        return nullptr;
    const QDBusMessage reply = call.reply();
    const quint64 remote = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toULongLong() : 0;
    if (!remote) {
        inst->m_lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    // Made only now that the server has agreed, so a failed connect leaves nothing behind in the
    // tables.
    Conversation* c = inst->AddConversation(true);
    c->service = service;
    c->topic = topic;
    c->serverName = owner.value();
    c->remote = remote;
    return AsHconv(c);
}

BOOL DdeDisconnect(HCONV hConv)
{
    Conversation* c = ConversationOf(hConv);
    if (!c) {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        // The partner had already ended this one. Here the application lets go of the handle, and
        // later transactions on it no longer set an error.
        EndedConversations().erase(reinterpret_cast<std::uintptr_t>(hConv));
        return FALSE;
    }
    CDdeInstance* inst = c->inst;
    std::unique_ptr<Conversation> gone = inst->Detach(c);
    if (!gone)
        return FALSE;
    if (gone->client) {
        QDBusMessage m = QDBusMessage::createMethodCall(gone->serverName, kPath, kInterface, QStringLiteral("Disconnect"));
        m << QVariant::fromValue<qulonglong>(gone->remote);
        // The message is sent without waiting for an answer, and our own callback is not called
        // for an end that the application asked for itself.
        inst->m_conn.call(m, QDBus::NoBlock);
    } else {
        QDBusMessage s = QDBusMessage::createTargetedSignal(gone->clientName, kPath, kInterface,
                                                            QStringLiteral("ConversationClosed"));
        s << QVariant::fromValue<qulonglong>(gone->handle);
        gone->svc->Connection().send(s);
    }
    return TRUE;
}

HDDEDATA DdeClientTransaction(const BYTE* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult)
{
    Conversation* c = ConversationOf(hConv);
    if (!c) {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        auto ended = EndedConversations().find(reinterpret_cast<std::uintptr_t>(hConv));
        // The old handle has no conversation any more, but the entry still names its instance,
        // whose last error can be set.
        if (ended != EndedConversations().end())
            if (CDdeInstance* owner = InstanceOf(ended->second))
                owner->m_lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    CDdeInstance* inst = c->inst;
    if (!c->client) {
        inst->m_lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    QByteArray bytes;
    // This length says that pData is a data handle and not a pointer to bytes. The block is used
    // up here, before the type is checked, so unless HDATA_APPOWNED was set it is gone even when
    // the call fails afterwards.
    if (cbData == 0xFFFFFFFF) {
        DataBlock* b = BlockOf(reinterpret_cast<HDDEDATA>(const_cast<BYTE*>(pData)));
        if (b) {
            bytes = QByteArray(reinterpret_cast<const char*>(b->bytes.data()), static_cast<qsizetype>(b->bytes.size()));
            if (!b->appOwned)
                FreeBlock(reinterpret_cast<HDDEDATA>(b));
        }
    } else if (pData && cbData) {
        bytes = QByteArray(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(cbData));
    }
    const std::string item = TextOf(hszItem);
    const UINT base = wType & ~(XTYPF_NODATA | XTYPF_ACKREQ);
    const auto remote = QVariant::fromValue<qulonglong>(c->remote);
    const auto fmt = QVariant::fromValue<ushort>(static_cast<ushort>(wFmt));
    auto call = [&](const char* member) {
        return QDBusMessage::createMethodCall(c->serverName, kPath, kInterface, QString::fromLatin1(member));
    };
    QDBusMessage m;
    switch (base) {
    case XTYP_REQUEST:
        m = call("Request");
        m << remote << SjisToQString(item) << fmt;
        break;
    case XTYP_POKE:
        m = call("Poke");
        m << remote << SjisToQString(item) << fmt << bytes;
        break;
    case XTYP_EXECUTE:
        m = call("Execute");
        m << remote << bytes;
        break;
    case XTYP_ADVSTART:
        m = call("AdviseStart");
        // XTYPF_NODATA asks for a warm loop, which crosses the bus as hot = false.
        m << remote << SjisToQString(item) << fmt << !(wType & XTYPF_NODATA);
        break;
    case XTYP_ADVSTOP:
        m = call("AdviseStop");
        m << remote << SjisToQString(item) << fmt;
        break;
    default:
        inst->m_lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    if (dwTimeout == TIMEOUT_ASYNC) {
        auto p = std::make_unique<PendingTransaction>();
        // The first id is 1, because DdeAbandonTransaction takes 0 to mean all transactions.
        static QAtomicInteger<DWORD> ids;
        p->id = ++ids;
        p->conv = c->handle;
        p->type = wType;
        p->fmt = wFmt;
        p->item = item;
        // If no answer comes within 60 seconds the bus reports an error, which ReplyError turns
        // into a DMLERR code for the callback to ask for.
        p->watcher = std::make_unique<QDBusPendingCallWatcher>(inst->m_conn.asyncCall(m, 60000));
        const DWORD id = p->id;
        // Queued, so that XTYP_XACT_COMPLETE cannot arrive before this function has stored the
        // transaction and returned its id. With inst as the context, nothing is delivered once the
        // instance is gone.
        QObject::connect(p->watcher.get(), &QDBusPendingCallWatcher::finished, inst, [inst, id] { inst->Complete(id); },
                         Qt::QueuedConnection);
        inst->m_pending[id] = std::move(p);
        if (pdwResult)
            *pdwResult = id;
        return kTrueData;
    }
    // Checked after the asynchronous branch, so a callback that runs during a synchronous wait may
    // still start asynchronous transactions.
    if (inst->m_nSyncWaits > 0) {
        inst->m_lastError = DMLERR_REENTRANCY;
        return nullptr;
    }
    const DWORD idInst = inst->m_id;
    // Capped at 24 hours, or 86,400,000 ms, so that the value and the 1000 ms added below fit in
    // an int. The extra second lets our own wait run out before the bus call does.
    const int wait = static_cast<int>(std::min<DWORD>(dwTimeout, 24u * 3600u * 1000u));
    const QDBusPendingCall pending = inst->m_conn.asyncCall(m, wait + 1000);
    // Raised before the wait, as Defer goes by this count to hold back the instance's callbacks.
    ++inst->m_nSyncWaits;
    const bool answered = WaitForReply(pending, wait);
    // The instance was ended during the wait, so neither its counter nor its error may be touched.
    if (InstanceOf(idInst) != inst)
        return nullptr;
    // Must come before RunDeferred, which does nothing while a wait is still counted.
    --inst->m_nSyncWaits;
    inst->RunDeferred();
    if (!answered) {
        inst->m_lastError = TimeoutError(wType);
        return nullptr;
    }
    HDDEDATA h = ResultOf(inst, wType, wFmt, item, pending.reply());
    // Written only once an answer has come in: DDE_FACK for success, 0 for an error reply. A
    // time-out leaves it as it was.
    if (pdwResult)
        *pdwResult = h ? DDE_FACK : 0;
    return h;
}

BOOL DdeAbandonTransaction(DWORD idInst, HCONV hConv, DWORD idTransaction)
{
    CDdeInstance* inst = InstanceOf(idInst);
    if (!inst)
        return FALSE;
    const auto h = reinterpret_cast<std::uintptr_t>(hConv);
    if (h) {
        Conversation* c = ConversationOf(hConv);
        if (!c || c->inst != inst || !c->client) {
            inst->m_lastError = DMLERR_INVALIDPARAMETER;
            return FALSE;
        }
    }
    // A given id must still be pending; one that has completed is reported as
    // DMLERR_UNFOUND_QUEUE_ID.
    if (idTransaction && !inst->m_pending.count(idTransaction)) {
        inst->m_lastError = DMLERR_UNFOUND_QUEUE_ID;
        return FALSE;
    }
    for (auto it = inst->m_pending.begin(); it != inst->m_pending.end();) {
        // Zero in either argument matches everything: a conversation with id 0 drops all its
        // transactions, and both zero drop all of the instance's. The server is not told; its
        // answer is simply ignored.
        const bool drop = (!h || it->second->conv == h) && (!idTransaction || it->first == idTransaction);
        it = drop ? inst->m_pending.erase(it) : std::next(it);
    }
    return TRUE;
}

BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem)
{
    CDdeInstance* inst = InstanceOf(idInst);
    if (!inst)
        return FALSE;
    std::string topic, item;
    if (!TextOf(hszTopic, topic) || !TextOf(hszItem, item)) {
        inst->m_lastError = DMLERR_INVALIDPARAMETER;
        return FALSE;
    }
    // Queued, so DdePostAdvise returns before any XTYP_ADVREQ comes. Topic and item are captured
    // as text, which lets the application free its handles straight away.
    QMetaObject::invokeMethod(inst, [idInst, topic, item] {
        if (CDdeInstance* i = InstanceOf(idInst))
            i->RunAdvise(topic, item);
    }, Qt::QueuedConnection);
    return TRUE;
}

UINT DdeQueryConvInfo(HCONV hConv, DWORD, CONVINFO* pConvInfo)
{
    Conversation* c = ConversationOf(hConv);
    if (!c || !pConvInfo)
        return 0;
    pConvInfo->hszSvcPartner = nullptr;
    pConvInfo->hszTopic = nullptr;
    UINT status = ST_CONNECTED;
    if (c->client)
        status |= ST_CLIENT;
    if (!c->links.empty())
        status |= ST_ADVISE;
    if (c->inst->IsSelf(c))
        status |= ST_ISSELF | ST_ISLOCAL;
    pConvInfo->wStatus = status;
    return sizeof(CONVINFO);
}

#include "ddeml.moc"
