#include "control/automation/vproxyfactory.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/sessionbus.h"
#include "platform/sjis.h"

namespace {

const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kDisconnected = QStringLiteral("Disconnected");

const QString kInterface = QString::fromLatin1(kAutomationInterface);
const QString kEvents = QString::fromLatin1(kAutomationEventInterface);
const QString kRoot = QString::fromLatin1(kAutomationPath);
const QString kProxyPrefix = QStringLiteral("/Application/Proxy/");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kErrRefused = QStringLiteral("org.velora.Application.Error.Refused");
const QString kErrNoConnection = QStringLiteral("org.velora.Application.Error.NoConnection");
const QString kErrInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kErrUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kErrUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kErrUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");

std::string S(const QVariant& v)
{
    return QStringToSjis(v.toString());
}

QVariant Q(const std::string& s)
{
    return SjisToQString(s);
}

QVariant B(BOOL b)
{
    return QVariant(b != FALSE);
}

QVariant L(long n)
{
    return QVariant(static_cast<int>(n));
}

// ---- status arrays: av, as, ai or an with lower bound 0, or (i a?) with its lower bound; an
// array of arrays has more than one dimension.

bool ReadArray(const QDBusArgument& arg, CVariantArray& out)
{
    const QString sig = arg.currentSignature();
    if (sig.startsWith(QLatin1String("aa"))) {
        out.nDimensions = 2;
        return true;
    }
    if (sig == QLatin1String("av") || sig == QLatin1String("as") || sig == QLatin1String("ai") ||
        sig == QLatin1String("an")) {
        out.cElementType = sig == QLatin1String("av") ? 'v' : sig.at(1).toLatin1();
        arg.beginArray();
        while (!arg.atEnd()) {
            if (out.cElementType == 'v') {
                QDBusVariant v;
                arg >> v;
                out.elements.push_back(v.variant());
            } else if (out.cElementType == 's') {
                QString s;
                arg >> s;
                out.elements.push_back(s);
            } else if (out.cElementType == 'i') {
                int n = 0;
                arg >> n;
                out.elements.push_back(n);
            } else {
                short n = 0;
                arg >> n;
                out.elements.push_back(QVariant::fromValue(n));
            }
        }
        arg.endArray();
        return true;
    }
    if (sig.startsWith(QLatin1String("(ia")) && sig.endsWith(QLatin1Char(')'))) {
        arg.beginStructure();
        int lower = 0;
        arg >> lower;
        CVariantArray inner;
        const QDBusArgument rest = arg;
        const bool ok = ReadArray(rest, inner);
        arg.endStructure();
        if (!ok)
            return false;
        out = inner;
        out.nLowerBound = lower;
        return true;
    }
    return false;
}

// False when the variant holds no array at all (its bounds cannot be read).
bool ToArray(const QVariant& v, CVariantArray& out)
{
    if (v.metaType() == QMetaType::fromType<QStringList>()) {
        out.cElementType = 's';
        for (const QString& s : v.toStringList())
            out.elements.push_back(s);
        return true;
    }
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        return ReadArray(qvariant_cast<QDBusArgument>(v), out);
    return false;
}

void WriteElements(QDBusArgument& arg, const CVariantArray& a)
{
    switch (a.cElementType) {
    case 's':
        arg.beginArray(QMetaType::fromType<QString>());
        for (const QVariant& e : a.elements)
            arg << e.toString();
        break;
    case 'i':
        arg.beginArray(QMetaType::fromType<int>());
        for (const QVariant& e : a.elements)
            arg << e.toInt();
        break;
    case 'n':
        arg.beginArray(QMetaType::fromType<short>());
        for (const QVariant& e : a.elements)
            arg << static_cast<short>(e.toInt());
        break;
    default:
        arg.beginArray(QMetaType::fromType<QDBusVariant>());
        for (const QVariant& e : a.elements)
            arg << QDBusVariant(e);
        break;
    }
    arg.endArray();
}

QVariant FromArray(const CVariantArray& a)
{
    QDBusArgument arg;
    if (a.nLowerBound != 0) {
        arg.beginStructure();
        arg << static_cast<int>(a.nLowerBound);
        WriteElements(arg, a);
        arg.endStructure();
    } else {
        WriteElements(arg, a);
    }
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(arg)));
}

// ---- the members

struct CallError
{
    QString name;
    QString text;
};

using Handler = std::function<QVariantList(CVProxy&, const QVariantList&, CallError&)>;

struct Member
{
    const char* name;
    const char* in;
    const char* out;
    Handler run;
};

QVariantList StatusCall(CVProxy& p, const QVariantList& a, CallError& err, bool byValue)
{
    long count = a[2].toInt();
    CVariantArray array;
    const QVariant value = qvariant_cast<QDBusVariant>(a[3]).variant();
    if (!ToArray(value, array)) {
        // Nothing to read bounds from: the member fails, as a failed bound read does.
        return {B(FALSE), L(count), a[3]};
    }
    int exception = 0;
    const BOOL ok = byValue ? p.GetCStatus(a[0].toInt(), S(a[1]), count, array, exception)
                            : p.GetVeloraStatus(a[0].toInt(), S(a[1]), count, array, exception);
    if (exception == VPERR_TYPE_MISMATCH) {
        err.name = QString::fromLatin1(kAutomationTypeMismatchError);
        err.text = QString::fromLatin1(kTypeMismatchText);
        return {};
    }
    return {B(ok), L(count), FromArray(array)};
}

const std::vector<Member>& Members()
{
    static const std::vector<Member> members = {
        {"GetVersion", "", "bs",
         [](CVProxy& p, const QVariantList&, CallError&) -> QVariantList {
             std::string v;
             const BOOL ok = p.GetVersion(v);
             return {B(ok), Q(v)};
         }},
        {"Connect", "i", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Connect(a[0].toInt()))};
         }},
        {"FindServ", "s", "i", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {L(p.FindServ(S(a[0])))};
         }},
        {"ShowWnd", "", "", [](CVProxy& p, const QVariantList&, CallError&) -> QVariantList {
             p.ShowWnd();
             return {};
         }},
        {"HideWnd", "", "", [](CVProxy& p, const QVariantList&, CallError&) -> QVariantList {
             p.HideWnd();
             return {};
         }},
        {"DisConnect", "i", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.DisConnect(a[0].toInt()))};
         }},
        {"ShowWndEx", "i", "", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             p.ShowWndEx(a[0].toInt());
             return {};
         }},
        {"HideWndEx", "i", "", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             p.HideWndEx(a[0].toInt());
             return {};
         }},
        {"GetSettingCount", "", "i", [](CVProxy& p, const QVariantList&, CallError&) -> QVariantList {
             return {L(p.GetSettingCount())};
         }},
        {"GetSettingAt", "i", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string name;
             const BOOL ok = p.GetSettingAt(a[0].toInt(), name);
             return {B(ok), Q(name)};
         }},
        {"GetVariable", "is", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string value;
             const BOOL ok = p.GetVariable(a[0].toInt(), S(a[1]), value);
             return {B(ok), Q(value)};
         }},
        {"SetVariable", "iss", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.SetVariable(a[0].toInt(), S(a[1]), S(a[2])))};
         }},
        {"Join", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Join(a[0].toInt(), S(a[1])))};
         }},
        {"ChannelList", "i", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string list;
             const BOOL ok = p.ChannelList(a[0].toInt(), list);
             return {B(ok), Q(list)};
         }},
        {"PrivMessage", "iss", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.PrivMessage(a[0].toInt(), S(a[1]), S(a[2])))};
         }},
        {"NoticeMessage", "iss", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.NoticeMessage(a[0].toInt(), S(a[1]), S(a[2])))};
         }},
        {"Nick", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Nick(a[0].toInt(), S(a[1])))};
         }},
        {"SetAway", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.SetAway(a[0].toInt(), S(a[1])))};
         }},
        {"DelAway", "i", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.DelAway(a[0].toInt()))};
         }},
        {"GetServList", "", "bsi", [](CVProxy& p, const QVariantList&, CallError&) -> QVariantList {
             std::string list;
             long count = 0;
             const BOOL ok = p.GetServList(list, count);
             return {B(ok), Q(list), L(count)};
         }},
        {"GetChanList", "i", "bsi", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string list;
             long count = 0;
             const BOOL ok = p.GetChanList(a[0].toInt(), list, count);
             return {B(ok), Q(list), L(count)};
         }},
        {"Part", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Part(a[0].toInt(), S(a[1])))};
         }},
        {"GetChanUserList", "is", "bsi", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string users;
             long count = 0;
             const BOOL ok = p.GetChanUserList(a[0].toInt(), S(a[1]), users, count);
             return {B(ok), Q(users), L(count)};
         }},
        {"SetServdata", "ssissssn", "i", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {L(p.SetServdata(S(a[0]), S(a[1]), a[2].toInt(), S(a[3]), S(a[4]), S(a[5]), S(a[6]),
                                     static_cast<short>(a[7].toInt())))};
         }},
        {"RegScriptFunc", "is", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string service;
             const BOOL ok = p.RegScriptFunc(a[0].toInt(), S(a[1]), service);
             return {B(ok), Q(service)};
         }},
        {"DelScriptFunc", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.DelScriptFunc(a[0].toInt(), S(a[1])))};
         }},
        {"ExecScript", "is", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string result;
             const BOOL ok = p.ExecScript(a[0].toInt(), S(a[1]), result);
             return {B(ok), Q(result)};
         }},
        {"IsShowWnd", "i", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.IsShowWnd(a[0].toInt()))};
         }},
        {"Ignore", "isb", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Ignore(a[0].toInt(), S(a[1]), a[2].toBool() ? TRUE : FALSE))};
         }},
        {"DelScript", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.DelScript(a[0].toInt(), S(a[1])))};
         }},
        {"RegScriptFile", "isn", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string service;
             const BOOL ok = p.RegScriptFile(a[0].toInt(), S(a[1]), service, static_cast<short>(a[2].toInt()));
             return {B(ok), Q(service)};
         }},
        {"ChkServiceName", "is", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.ChkServiceName(a[0].toInt(), S(a[1])))};
         }},
        {"GetServiceName", "is", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string service;
             const BOOL ok = p.GetServiceName(a[0].toInt(), S(a[1]), service);
             return {B(ok), Q(service)};
         }},
        {"GetScriptFile", "is", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string file;
             const BOOL ok = p.GetScriptFile(a[0].toInt(), S(a[1]), file);
             return {B(ok), Q(file)};
         }},
        {"RegScript", "isb", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string service;
             const BOOL ok = p.RegScript(a[0].toInt(), S(a[1]), service, a[2].toBool() ? TRUE : FALSE);
             return {B(ok), Q(service)};
         }},
        {"RegScriptEx", "iiisb", "bs", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string service;
             const BOOL ok = p.RegScriptEx(a[0].toInt(), a[1].toInt(), a[2].toInt(), S(a[3]), service,
                                           a[4].toBool() ? TRUE : FALSE);
             return {B(ok), Q(service)};
         }},
        {"IsConnect", "i", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.IsConnect(a[0].toInt()))};
         }},
        {"CheckKeyword", "ii", "bsss", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             std::string before, hit, after;
             const BOOL ok = p.CheckKeyword(a[0].toInt(), a[1].toInt(), before, hit, after);
             return {B(ok), Q(before), Q(hit), Q(after)};
         }},
        {"CheckKeyWordCount", "i", "i", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {L(p.CheckKeyWordCount(a[0].toInt()))};
         }},
        {"GetVeloraStatus", "isiv", "biv", [](CVProxy& p, const QVariantList& a, CallError& e) -> QVariantList {
             return StatusCall(p, a, e, false);
         }},
        {"GetCStatus", "isiv", "biv", [](CVProxy& p, const QVariantList& a, CallError& e) -> QVariantList {
             return StatusCall(p, a, e, true);
         }},
        {"Invite", "iss", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.Invite(a[0].toInt(), S(a[1]), S(a[2])))};
         }},
        {"ExecScriptEx", "is", "s", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {Q(p.ExecScriptEx(a[0].toInt(), S(a[1])))};
         }},
        {"FindServEx", "s", "i", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {L(p.FindServEx(S(a[0])))};
         }},
        {"GetSettingAtEx", "i", "s", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {Q(p.GetSettingAtEx(a[0].toInt()))};
         }},
        {"SetVariableEx", "iss", "b", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {B(p.SetVariableEx(a[0].toInt(), S(a[1]), S(a[2])))};
         }},
        {"GetVariableEx", "is", "s", [](CVProxy& p, const QVariantList& a, CallError&) -> QVariantList {
             return {Q(p.GetVariableEx(a[0].toInt(), S(a[1])))};
         }},
    };
    return members;
}

const char* const kSwitches[] = {"MessageEvent", "CTCPMessageEvent", "IRCEvent",
                                 "ScriptEvent", "NumericMessageEvent", "VeloraEvent"};

int SwitchKind(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kSwitches[i]))
            return i + 1;
    return 0;
}

QString Args(const char* sig, const char* direction)
{
    QString out;
    for (const char* c = sig; *c; ++c)
        out += QStringLiteral("<arg type=\"%1\" direction=\"%2\"/>").arg(QLatin1Char(*c)).arg(QLatin1String(direction));
    return out;
}

QString ProxyIntrospection()
{
    QString x = QStringLiteral("<interface name=\"%1\">").arg(kInterface);
    for (const char* s : kSwitches)
        x += QStringLiteral("<property name=\"%1\" type=\"i\" access=\"readwrite\"/>").arg(QLatin1String(s));
    for (const Member& m : Members())
        x += QStringLiteral("<method name=\"%1\">").arg(QLatin1String(m.name)) + Args(m.in, "in") + Args(m.out, "out") +
             QStringLiteral("</method>");
    x += QStringLiteral("<method name=\"Advise\"><arg name=\"cookie\" type=\"u\" direction=\"out\"/></method>"
                        "<method name=\"Unadvise\"><arg name=\"cookie\" type=\"u\" direction=\"in\"/></method>"
                        "<method name=\"Release\"/></interface>");
    x += QStringLiteral("<interface name=\"%1\">"
                        "<signal name=\"MessageEvent\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"s\"/>"
                        "<arg type=\"s\"/><arg type=\"n\"/><arg type=\"s\"/></signal>"
                        "<signal name=\"CTCPMessageEvent\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"s\"/>"
                        "<arg type=\"s\"/><arg type=\"n\"/><arg type=\"s\"/></signal>"
                        "<signal name=\"IRCEvent\"><arg type=\"s\"/><arg type=\"i\"/><arg type=\"s\"/></signal>"
                        "<signal name=\"ScriptEvent\"><arg type=\"s\"/><arg type=\"n\"/><arg type=\"s\"/>"
                        "<arg type=\"s\"/><arg type=\"s\"/></signal>"
                        "<signal name=\"NumericMessageEvent\"><arg type=\"s\"/><arg type=\"i\"/><arg type=\"s\"/></signal>"
                        "<signal name=\"VeloraEvent\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                        "</interface>")
             .arg(kEvents);
    return x;
}

} // namespace

// The one object tree /Application of the server.
class CVProxyBusObject : public QDBusVirtualObject
{
public:
    explicit CVProxyBusObject(CVProxyFactory* factory) : m_factory(factory) {}

    QString introspect(const QString& path) const override
    {
        if (path == kRoot)
            return QStringLiteral("<interface name=\"%1\"><method name=\"CreateObject\">"
                                  "<arg name=\"object\" type=\"o\" direction=\"out\"/></method></interface>"
                                  "<node name=\"Proxy\"/>")
                .arg(kInterface);
        if (path.startsWith(kProxyPrefix))
            return ProxyIntrospection();
        return QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        message.setDelayedReply(true);
        QMetaObject::invokeMethod(m_factory, [f = QPointer<CVProxyFactory>(m_factory), message] {
            if (f)
                f->Serve(message);
        }, Qt::QueuedConnection);
        return true;
    }

private:
    CVProxyFactory* m_factory;
};

CVProxyFactory::CVProxyFactory(CAutomationHost* pHost) : m_pHost(pHost) {}

CVProxyFactory::~CVProxyFactory()
{
    Revoke();
}

BOOL CVProxyFactory::Register()
{
    if (m_bRegistered)
        return TRUE;
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return FALSE;
    static int counter = 0;
    m_connName = QStringLiteral("velora-automation-%1").arg(++counter);
    m_conn = QDBusConnection::connectToBus(address, m_connName);
    m_pObject = std::make_unique<CVProxyBusObject>(this);
    const auto fail = [this] {
        m_pObject.reset();
        m_conn = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_connName);
        m_connName.clear();
        return FALSE;
    };
    // The object before the name: a client the bus started the program for calls as soon as
    // the name is owned, and its call must find the object.
    if (!m_conn.isConnected() || !m_conn.registerVirtualObject(kRoot, m_pObject.get(), QDBusConnection::SubPath))
        return fail();
    if (!m_conn.registerService(QString::fromLatin1(kAutomationService))) {
        m_conn.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
        return fail();
    }
    // Calls are served from the loop, so nothing is served before these are in place.
    m_pCallers = std::make_unique<CBusCallerCache>(m_conn);
    m_pWatcher = std::make_unique<QDBusServiceWatcher>(QString(), m_conn, QDBusServiceWatcher::WatchForUnregistration);
    connect(m_pWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, &CVProxyFactory::OnClientGone);
    m_conn.connect(QString(), kLocalPath, kLocalInterface, kDisconnected, this, SLOT(OnBusDisconnected()));
    m_bRegistered = TRUE;
    return TRUE;
}

void CVProxyFactory::ReleaseAll()
{
    std::vector<quint64> all;
    for (const auto& [n, o] : m_objects)
        all.push_back(n);
    for (quint64 n : all)
        Release(n);
}

void CVProxyFactory::Revoke()
{
    ReleaseAll();
    if (!m_bRegistered)
        return;
    // The reverse of Register: the name before the object.
    m_pWatcher.reset();
    m_pCallers.reset();
    m_conn.unregisterService(QString::fromLatin1(kAutomationService));
    m_conn.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    m_pObject.reset();
    // The factory outlives its connection, whose teardown runs later on the bus thread and
    // would then meet the factory gone: its signal hook goes now.
    m_conn.disconnect(QString(), kLocalPath, kLocalInterface, kDisconnected, this, SLOT(OnBusDisconnected()));
    m_conn = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connName);
    m_connName.clear();
    m_bRegistered = FALSE;
}

QString CVProxyFactory::PathOf(quint64 n) const
{
    return kProxyPrefix + QString::number(n);
}

void CVProxyFactory::Release(quint64 n)
{
    const auto it = m_objects.find(n);
    if (it == m_objects.end())
        return;
    if (it->second.nBusy > 0) {
        it->second.bReleased = true;
        return;
    }
    // Out of the table first: the clean-up may run a nested loop that serves other calls.
    std::unique_ptr<CVProxy> proxy = std::move(it->second.proxy);
    std::vector<QString> names{it->second.creator};
    for (const Sink& s : it->second.sinks)
        names.push_back(s.name);
    m_objects.erase(it);
    proxy->FinalRelease();
    proxy.reset();
    for (const QString& name : names)
        Unwatch(name);
    if (m_objects.empty() && m_pHost)
        m_pHost->OnLastObjectReleased();
}

void CVProxyFactory::OnClientGone(const QString& name)
{
    std::vector<quint64> created;
    for (auto& [n, o] : m_objects) {
        std::erase_if(o.sinks, [&](const Sink& s) { return s.name == name; });
        if (o.creator == name)
            created.push_back(n);
    }
    for (quint64 n : created)
        Release(n);
    Unwatch(name);
}

void CVProxyFactory::CheckStillThere(const QString& name)
{
    QDBusConnectionInterface* bus = m_conn.interface();
    if (bus && !bus->isServiceRegistered(name).value())
        OnClientGone(name);
}

void CVProxyFactory::Unwatch(const QString& name)
{
    for (const auto& [n, o] : m_objects) {
        if (o.creator == name)
            return;
        for (const Sink& s : o.sinks)
            if (s.name == name)
                return;
    }
    if (m_pWatcher)
        m_pWatcher->removeWatchedService(name);
}

void CVProxyFactory::OnBusDisconnected()
{
    const bool hadObjects = !m_objects.empty();
    ReleaseAll();
    // No client can come any more: a host that holds no object hears it as if the last had gone
    // (the releases above told it already when there were some).
    if (!hadObjects && m_pHost)
        m_pHost->OnLastObjectReleased();
}

void CVProxyFactory::OnSettingAdded(CSetting* pSetting)
{
    if (m_pHost)
        for (CVProxy* p : std::vector<CVProxy*>(m_pHost->GetProxyList().begin(), m_pHost->GetProxyList().end()))
            p->AddServerSetting(pSetting);
}

void CVProxyFactory::OnSettingRemoved(CSetting* pSetting)
{
    if (m_pHost)
        for (CVProxy* p : std::vector<CVProxy*>(m_pHost->GetProxyList().begin(), m_pHost->GetProxyList().end()))
            p->RemoveServerSetting(pSetting);
}

void CVProxyFactory::SendEvent(CVProxy* pProxy, const char* name, const QVariantList& args)
{
    for (const auto& [n, o] : m_objects) {
        if (o.proxy.get() != pProxy)
            continue;
        QVariantList out = args;
        // The values of VeloraEvent travel as a variant holding the array.
        if (QLatin1String(name) == QLatin1String("VeloraEvent") && !out.isEmpty())
            out.back() = QVariant::fromValue(QDBusVariant(out.back()));
        for (const Sink& s : o.sinks) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(s.name, PathOf(n), kEvents, QLatin1String(name));
            signal.setArguments(out);
            m_conn.send(signal);
        }
        return;
    }
}

void CVProxyFactory::Serve(const QDBusMessage& message)
{
    if (!m_bRegistered)
        return;
    QDBusConnection conn = m_conn;
    const auto error = [&](const QString& name, const QString& text) {
        conn.send(message.createErrorReply(name, text));
    };
    if (!m_pCallers || !m_pCallers->IsOwnUser(message.service()))
        return error(kErrRefused, QStringLiteral("caller is another user"));

    const QString path = message.path();
    const QString iface = message.interface();
    const QString member = message.member();
    const QVariantList a = message.arguments();

    if (iface == kIntrospectable && member == QLatin1String("Introspect")) {
        QString xml = QStringLiteral("<node>") + m_pObject->introspect(path) + QStringLiteral("</node>");
        return static_cast<void>(conn.send(message.createReply(xml)));
    }

    if (path == kRoot) {
        if ((iface.isEmpty() || iface == kInterface) && member == QLatin1String("CreateObject")) {
            if (RefuseWrongArguments(conn, message, ""))
                return;
            const quint64 n = ++m_nNext;
            Object o;
            o.proxy = std::make_unique<CVProxy>(m_pHost);
            o.proxy->SetEventSink(this);
            o.creator = message.service();
            o.sinks.push_back({o.nNextCookie++, o.creator});
            m_objects[n] = std::move(o);
            if (m_pWatcher)
                m_pWatcher->addWatchedService(message.service());
            conn.send(message.createReply(QVariant::fromValue(QDBusObjectPath(PathOf(n)))));
            CheckStillThere(message.service());
            return;
        }
        return error(kErrUnknownMethod, QStringLiteral("no such member"));
    }

    bool numeric = false;
    const quint64 n = path.startsWith(kProxyPrefix) ? path.mid(kProxyPrefix.size()).toULongLong(&numeric) : 0;
    const auto it = numeric ? m_objects.find(n) : m_objects.end();
    if (it == m_objects.end())
        return error(kErrUnknownObject, QStringLiteral("no such object"));
    CVProxy& proxy = *it->second.proxy;

    if (iface == kProperties) {
        const QString sig = message.signature();
        if (member == QLatin1String("Get") && sig == QLatin1String("ss")) {
            if (a[0].toString() != kInterface || !SwitchKind(a[1].toString()))
                return error(kErrUnknownProperty, QStringLiteral("no such property"));
            // The switches are written, never read.
            return static_cast<void>(conn.send(message.createReply(QVariant::fromValue(QDBusVariant(0)))));
        }
        if (member == QLatin1String("Set") && sig == QLatin1String("ssv")) {
            const int kind = SwitchKind(a[1].toString());
            if (a[0].toString() != kInterface || !kind)
                return error(kErrUnknownProperty, QStringLiteral("no such property"));
            const QVariant v = qvariant_cast<QDBusVariant>(a[2]).variant();
            if (v.metaType() != QMetaType::fromType<int>())
                return error(kErrInvalidArgs, QStringLiteral("the property is a long"));
            proxy.SetEventSwitch(kind, v.toInt());
            return static_cast<void>(conn.send(message.createReply()));
        }
        if (member == QLatin1String("GetAll") && sig == QLatin1String("s")) {
            QVariantMap all;
            if (a[0].toString() == kInterface)
                for (const char* s : kSwitches)
                    all.insert(QLatin1String(s), 0);
            return static_cast<void>(conn.send(message.createReply(QVariant::fromValue(all))));
        }
        return error(kErrUnknownMethod, QStringLiteral("no such member"));
    }
    if (!iface.isEmpty() && iface != kInterface)
        return error(kErrUnknownMethod, QStringLiteral("no such interface"));

    if (member == QLatin1String("Release")) {
        if (RefuseWrongArguments(conn, message, ""))
            return;
        conn.send(message.createReply());
        Release(n);
        return;
    }
    std::vector<Sink>& sinks = it->second.sinks;
    if (member == QLatin1String("Advise")) {
        if (!a.isEmpty())
            return error(kErrInvalidArgs, QStringLiteral("Advise takes ()"));
        const QString name = message.service();
        auto s = std::find_if(sinks.begin(), sinks.end(), [&](const Sink& k) { return k.name == name; });
        if (s == sinks.end()) {
            s = sinks.insert(sinks.end(), Sink{it->second.nNextCookie++, name});
            if (m_pWatcher)
                m_pWatcher->addWatchedService(name);
        }
        conn.send(message.createReply(QVariant::fromValue(s->cookie)));
        CheckStillThere(name);
        return;
    }
    if (member == QLatin1String("Unadvise")) {
        if (message.signature() != QLatin1String("u"))
            return error(kErrInvalidArgs, QStringLiteral("Unadvise takes (u)"));
        const quint32 cookie = a[0].toUInt();
        const auto s = std::find_if(sinks.begin(), sinks.end(), [&](const Sink& k) { return k.cookie == cookie; });
        if (s == sinks.end())
            return error(kErrNoConnection, QStringLiteral("no sink with this cookie"));
        const QString name = s->name;
        sinks.erase(s);
        conn.send(message.createReply());
        Unwatch(name);
        return;
    }
    for (const Member& m : Members()) {
        if (member != QLatin1String(m.name))
            continue;
        // The automation layer refuses arguments of the wrong types before the member runs.
        if (RefuseWrongArguments(conn, message, m.in))
            return;
        CallError err;
        ++it->second.nBusy;
        const QVariantList out = m.run(proxy, a, err);
        // The entry stays while it is busy, so the iterator still holds.
        const bool released = --it->second.nBusy == 0 && it->second.bReleased;
        if (!err.name.isEmpty())
            error(err.name, err.text);
        else
            conn.send(message.createReply(out));
        if (released)
            Release(n);
        return;
    }
    error(kErrUnknownMethod, QStringLiteral("no such member"));
}

std::string AutomationServiceFilePath()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QStringToSjis(data + QStringLiteral("/dbus-1/services/") + QLatin1String(kAutomationService) +
                         QStringLiteral(".service"));
}

BOOL WriteAutomationServiceFile(const std::string& programPath)
{
    const QString path = SjisToQString(AutomationServiceFilePath());
    // The bus reads Exec= as a command line: a path with blanks or quotes is escaped.
    QString exec = SjisToQString(programPath);
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QByteArray text = QByteArrayLiteral("[D-BUS Service]\nName=") + kAutomationService +
                            QByteArrayLiteral("\nExec=\"") + exec.toUtf8() + QByteArrayLiteral("\" -automation\n");
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return TRUE;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return FALSE;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return FALSE;
    return file.commit() ? TRUE : FALSE;
}
