// Automation objects as objects of other programs on the session bus: a ProgID names a bus name,
// a path and an interface; the object's introspection data is its type information; properties go
// through org.freedesktop.DBus.Properties. Calls block with a bound and run no events meanwhile.
#include "platform/dispatch.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <climits>
#include <cmath>

#include "platform/registry.h"
#include "platform/sjis.h"

// With addRef false the constructor takes over a reference the caller already owns. With true it
// adds its own, and the caller must still release the one it has.
CDispatchRef::CDispatchRef(IDispatchObject* p, bool addRef) : m_p(p)
{
    if (m_p && addRef)
        m_p->AddRef();
}

CDispatchRef::CDispatchRef(const CDispatchRef& o) : m_p(o.m_p)
{
    if (m_p)
        m_p->AddRef();
}

// The new object gets its reference before the old one loses its own. When both sides hold the
// same object, or this is a self-assignment, the count therefore cannot reach zero in between.
CDispatchRef& CDispatchRef::operator=(const CDispatchRef& o)
{
    if (o.m_p)
        o.m_p->AddRef();
    if (m_p)
        m_p->Release();
    m_p = o.m_p;
    return *this;
}

CDispatchRef::~CDispatchRef()
{
    if (m_p)
        m_p->Release();
}

// The object in pdispVal is shared and counted, while pRef is copied as a bare pointer. Both
// variants then name the same cell, which neither of them owns.
VARIANT::VARIANT(const VARIANT& o)
    : vt(o.vt), lVal(o.lVal), dblVal(o.dblVal), bstrVal(o.bstrVal), pdispVal(o.pdispVal), pRef(o.pRef)
{
    if (pdispVal)
        pdispVal->AddRef();
}

VARIANT& VARIANT::operator=(const VARIANT& o)
{
    // Clear below would wipe the source's fields if source and target were the same variant.
    if (this == &o)
        return *this;
    // Taken before Clear, because this variant may hold the last reference to the very object it
    // is about to receive.
    if (o.pdispVal)
        o.pdispVal->AddRef();
    Clear();
    vt = o.vt;
    lVal = o.lVal;
    dblVal = o.dblVal;
    bstrVal = o.bstrVal;
    pdispVal = o.pdispVal;
    pRef = o.pRef;
    return *this;
}

VARIANT::~VARIANT()
{
    Clear();
}

// Leaves the variant as VT_EMPTY with every value field reset, so that no stale number or text
// shows up under a later vt. The cell behind pRef is left untouched.
void VARIANT::Clear()
{
    if (pdispVal)
        pdispVal->Release();
    pdispVal = nullptr;
    vt = VT_EMPTY;
    lVal = 0;
    dblVal = 0;
    bstrVal.clear();
    pRef = nullptr;
}

// Adds a reference of its own, so the caller keeps and must still release the one it has. A null p
// gives a VT_DISPATCH variant without an object.
void VARIANT::SetDispatch(IDispatchObject* p)
{
    // Comes before Clear, since p may be the object this variant holds now.
    if (p)
        p->AddRef();
    Clear();
    vt = VT_DISPATCH;
    pdispVal = p;
}

namespace {

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Maps a D-Bus signature to the kind shown in type information. The 64-bit integers 'x' and 't'
// become VT_R8, because VT_I4 cannot hold their range. An empty signature or a container such as
// "as" gives VT_VARIANT.
VARTYPE KindOfSignature(const QString& sig)
{
    if (sig.size() != 1)
        return VT_VARIANT;
    switch (sig[0].toLatin1()) {
    case 'y':
        return VT_UI1;
    case 'n':
        return VT_I2;
    case 'i':
    case 'u':
    case 'q':
        return VT_I4;
    case 'b':
        return VT_BOOL;
    case 'd':
    case 'x':
    case 't':
        return VT_R8;
    case 's':
        return VT_BSTR;
    case 'o':
        return VT_DISPATCH;
    default:
        return VT_VARIANT;
    }
}

struct CBusArg
{
    QString name;
    QString type;
};

// One property or method. A member that GetIDOfName adds by name alone has no types here, which
// makes ToBus go by the kind of the value it is given.
struct CBusMember
{
    QString name;
    bool bProperty = false;
    QString propertyType;
    QList<CBusArg> in, out;
};

struct CBusInterface
{
    QString name;
    // The position in this list is the DISPID that GetIDOfName hands out and Invoke looks up, so
    // existing entries must keep their places once an id has been given away.
    QList<CBusMember> members; // properties first, then methods, each in file order
};

// The interfaces of introspection XML; false when it is not well formed.
bool ParseIntrospection(const QString& xml, QList<CBusInterface>& out)
{
    QXmlStreamReader r(xml);
    CBusInterface* iface = nullptr;
    CBusMember method;
    bool inMethod = false;
    // Methods are held back here until the interface ends, since properties may follow them in the
    // XML but have to come first in the member list.
    QList<CBusMember> methods;
    auto endInterface = [&] {
        if (iface)
            iface->members += methods;
        methods.clear();
        iface = nullptr;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            if (r.name() == QLatin1String("interface")) {
                out.append(CBusInterface{a.value(QLatin1String("name")).toString(), {}});
                // Taken anew after each append, because growth of the list may move its elements.
                iface = &out.last();
            } else if (iface && r.name() == QLatin1String("method")) {
                method = CBusMember{};
                method.name = a.value(QLatin1String("name")).toString();
                // Arguments count only inside a method; those of a signal are passed over because
                // this flag is false there.
                inMethod = true;
            } else if (iface && inMethod && r.name() == QLatin1String("arg")) {
                const CBusArg arg{a.value(QLatin1String("name")).toString(), a.value(QLatin1String("type")).toString()};
                // An argument without a direction attribute is an input, which is the D-Bus
                // default for methods.
                if (a.value(QLatin1String("direction")) == QLatin1String("out"))
                    method.out.append(arg);
                else
                    method.in.append(arg);
            } else if (iface && r.name() == QLatin1String("property")) {
                CBusMember p;
                p.name = a.value(QLatin1String("name")).toString();
                p.bProperty = true;
                p.propertyType = a.value(QLatin1String("type")).toString();
                iface->members.append(p);
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("method") && inMethod) {
                methods.append(method);
                inMethod = false;
            } else if (r.name() == QLatin1String("interface")) {
                endInterface();
            }
        }
    }
    // Input that breaks off inside an interface still hands over the methods gathered so far. When
    // no interface is open this does nothing.
    endInterface();
    return !r.hasError();
}

// An in argument is by reference when an out argument has its name; the first out argument
// whose name no in argument has is the result.
CMemberDesc DescribeMethod(const CBusMember& m)
{
    CMemberDesc d;
    d.name = m.name.toStdString();
    d.invkind = DISPATCH_METHOD;
    // For in (a 'i', b 's') and out (a 'i', r 'd'), params become VT_PTR and VT_BSTR, pointees
    // VT_I4 and VT_EMPTY, and returnType VT_R8, because r matches no input. Both vectors grow
    // together, so one index serves both.
    for (const CBusArg& a : m.in) {
        bool byRef = false;
        for (const CBusArg& o : m.out)
            byRef = byRef || (!a.name.isEmpty() && o.name == a.name);
        d.params.push_back(byRef ? VARTYPE(VT_PTR) : KindOfSignature(a.type));
        d.pointees.push_back(byRef ? KindOfSignature(a.type) : VARTYPE(VT_EMPTY));
    }
    // An out argument without a name can match no input, so it counts as the result. Later
    // unmatched ones are ignored.
    for (const CBusArg& o : m.out) {
        bool named = false;
        for (const CBusArg& a : m.in)
            named = named || (!o.name.isEmpty() && o.name == a.name);
        if (!named) {
            d.returnType = KindOfSignature(o.type);
            break;
        }
    }
    return d;
}

CTypeInfo DescribeInterface(const CBusInterface& iface)
{
    CTypeInfo info;
    info.name = iface.name.toStdString();
    for (const CBusMember& m : iface.members) {
        if (m.bProperty)
            info.vars.push_back(CMemberDesc{m.name.toStdString(), DISPATCH_PROPERTYGET, KindOfSignature(m.propertyType), {}, {}});
        else
            info.funcs.push_back(DescribeMethod(m));
    }
    return info;
}

// Matches by prefix and so covers Introspectable, Properties and Peer, which objects commonly list
// beside their own interface. Introspect skips these when it has to pick an interface by itself.
bool IsStandardInterface(const QString& name)
{
    return name.startsWith(QLatin1String("org.freedesktop.DBus"));
}

// Turns the bus's own errors into the matching automation codes and leaves excep alone for those.
// Any other error, such as one the called program raised itself or a timeout, is an exception: its
// D-Bus name goes to source and its message to description.
HRESULT ErrorToHr(const QDBusMessage& reply, EXCEPINFO* excep)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return DISP_E_UNKNOWNNAME;
    if (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return DISP_E_TYPEMISMATCH;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return REGDB_E_CLASSNOTREG;
    if (excep) {
        excep->scode = DISP_E_EXCEPTION;
        excep->source = name.toStdString();
        excep->description = reply.errorMessage().toStdString();
    }
    return DISP_E_EXCEPTION;
}

// A timeout or a lost connection also comes back as an error message, so callers test the type of
// the reply and need no separate check.
QDBusMessage CallBus(const QDBusMessage& call)
{
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kDispatchCallTimeoutMs);
}

bool IsValidBusName(const QString& name)
{
    // At least two elements joined by dots are required and none may begin with a digit:
    // "Velora.App" passes, "Velora" and "Velora.2" do not. The limit of 255 is the one D-Bus sets
    // for names.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && re.match(name).hasMatch();
}

bool IsValidPath(const QString& path)
{
    // Accepts "/" alone or elements each led by a slash, so "/a//b" and "/a/" are refused. A
    // hyphen is refused too, although bus names may have one; a ProgID with a hyphen therefore
    // needs its own Path value in the registry.
    static const QRegularExpression re(QStringLiteral("^(/|(/[A-Za-z0-9_]+)+)$"));
    return re.match(path).hasMatch();
}

class CBusDispatch;

// The text of a number or the number of a text, for an argument the other side types.
bool TextToLong(const std::u16string& s, qlonglong& v)
{
    bool ok = false;
    // The whole text must be a decimal integer apart from blanks around it: " 42 " gives 42, while
    // "12.5" and an empty text fail.
    v = QString::fromStdU16String(s).trimmed().toLongLong(&ok);
    return ok;
}

// One remote object, addressed by service, path and interface. Callers first turn a name into an
// id with GetIDOfName, which also loads the introspection data, and then pass that id to Invoke.
// Object paths in replies become further instances on the same service.
class CBusDispatch : public IDispatchObject
{
public:
    // An empty iface is allowed: Introspect then settles on the first interface that is not one of
    // the bus's own.
    CBusDispatch(QString service, QString path, QString iface)
        : m_service(std::move(service)), m_path(std::move(path)), m_iface(std::move(iface))
    {
    }
    const QString& Service() const { return m_service; }
    const QString& Path() const { return m_path; }

    HRESULT GetTypeInfo(CTypeInfo& info) override
    {
        const HRESULT hr = Introspect();
        if (hr != S_OK)
            return hr;
        info = DescribeInterface(m_members);
        return S_OK;
    }

    HRESULT GetIDOfName(const std::string& name, DISPID& id) override
    {
        // The result is not needed here, because a failure shows below as m_bKnown being false.
        // The call must come before the search, as it fills the member list.
        Introspect();
        const QString n = QString::fromStdString(name);
        // D-Bus names are case-sensitive, but callers may write any case. The id leads back to the
        // spelling stored in the list, and that is what goes on the bus. If a property and a
        // method share a name, the property wins because it comes first.
        for (int i = 0; i < m_members.members.size(); ++i)
            if (m_members.members[i].name.compare(n, Qt::CaseInsensitive) == 0) {
                id = i;
                return S_OK;
            }
        // Without introspection data the object is called by name as written.
        if (m_bKnown || n.isEmpty())
            return DISP_E_UNKNOWNNAME;
        // The entry has no types and is not marked as a property, so Invoke decides by the kind of
        // call and ToBus by the argument. Asking for the same name again finds this entry and
        // returns the same id.
        CBusMember m;
        m.name = n;
        m_members.members.append(m);
        id = static_cast<DISPID>(m_members.members.size() - 1);
        return S_OK;
    }

    // Arguments arrive last first, as in IDispatch, and are turned round for the bus. Property
    // access goes through the Properties interface, everything else is a method call. Conversion
    // errors return before anything is sent.
    HRESULT Invoke(DISPID id, WORD kind, std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO* excep) override
    {
        // The list is empty until GetIDOfName or GetTypeInfo has run, so an id used before that is
        // refused here.
        if (id < 0 || id >= m_members.members.size())
            return DISP_E_MEMBERNOTFOUND;
        const CBusMember m = m_members.members[id];
        if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (args.size() != 1)
                return DISP_E_BADPARAMCOUNT;
            QVariant v;
            const HRESULT hr = ToBus(args[0], m.propertyType, v);
            if (hr != S_OK)
                return hr;
            QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(kProperties),
                                                               QStringLiteral("Set"));
            // Properties.Set declares its value as a variant, hence the QDBusVariant wrapper
            // around the typed value.
            call << Interface() << m.name << QVariant::fromValue(QDBusVariant(v));
            const QDBusMessage reply = CallBus(call);
            return reply.type() == QDBusMessage::ErrorMessage ? ErrorToHr(reply, excep) : S_OK;
        }
        // A known property is read whatever the kind says, once the put flags are ruled out.
        // Without introspection data only a pure property get is read as one; a kind that combines
        // method and get goes on as a method call.
        if (m.bProperty || (kind == DISPATCH_PROPERTYGET && !m_bKnown)) {
            QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(kProperties),
                                                               QStringLiteral("Get"));
            call << Interface() << m.name;
            const QDBusMessage reply = CallBus(call);
            if (reply.type() == QDBusMessage::ErrorMessage)
                return ErrorToHr(reply, excep);
            // Callers that do not want the value pass a null result; the reply is then dropped.
            if (result && !reply.arguments().isEmpty())
                FromBus(reply.arguments().first(), *result);
            return S_OK;
        }
        // A method: the arguments in call order.
        QList<QVariant> callArgs;
        // Cells of the by-reference arguments in call order, null ones included, so that positions
        // match the out values of the reply.
        std::vector<VARIANT*> refs;
        const int n = static_cast<int>(args.size());
        // The count can be checked only against introspection data. Otherwise any number is sent
        // and the other side judges it.
        if (m_bKnown && n != m.in.size())
            return DISP_E_BADPARAMCOUNT;
        for (int i = 0; i < n; ++i) {
            // With three arguments, i = 0 reads args[2] and i = 2 reads args[0].
            VARIANT& a = args[static_cast<std::size_t>(n - 1 - i)];
            const bool byRef = (a.vt & VT_BYREF) != 0;
            if (byRef)
                refs.push_back(a.pRef);
            // What travels is the current content of the cell, not the reference. A by-reference
            // argument without a cell sends an empty variant.
            VARIANT plain;
            if (byRef && a.pRef)
                plain = *a.pRef;
            else if (!byRef)
                plain = a;
            QVariant v;
            const HRESULT hr = ToBus(plain, i < m.in.size() ? m.in[i].type : QString(), v);
            if (hr != S_OK)
                return hr;
            callArgs.append(v);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, Interface(), m.name);
        call.setArguments(callArgs);
        const QDBusMessage reply = CallBus(call);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return ErrorToHr(reply, excep);
        // The out arguments: the result first when there is one more than there are by-reference
        // arguments, then the by-reference values in call order.
        const QList<QVariant> outs = reply.arguments();
        std::size_t next = 0;
        // With one cell and two out values, the first goes to result and the second to the cell.
        // With one cell and one value, the counts match, so the value goes to the cell and result
        // is not written.
        if (outs.size() != static_cast<qsizetype>(refs.size()) && !outs.isEmpty()) {
            if (result)
                FromBus(outs.first(), *result);
            next = 1;
        }
        for (VARIANT* ref : refs) {
            if (next >= static_cast<std::size_t>(outs.size()))
                break;
            // A null cell still uses up its value, or the cells after it would get the wrong ones.
            if (ref)
                StoreBack(outs[static_cast<qsizetype>(next)], *ref);
            ++next;
        }
        return S_OK;
    }

private:
    QString Interface() const { return m_iface; }

    // Asks the object once and keeps the outcome, good or bad, for the life of this instance. A
    // program that was not ready at that moment is not asked again, and its members are then
    // called by name.
    HRESULT Introspect()
    {
        if (m_bTried)
            return m_bKnown ? S_OK : TYPE_E_ELEMENTNOTFOUND;
        // Set before the call so that each failure path below counts as tried too.
        m_bTried = true;
        const QDBusMessage reply = CallBus(QDBusMessage::createMethodCall(
            m_service, m_path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
        QList<CBusInterface> ifaces;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
            !ParseIntrospection(reply.arguments().first().toString(), ifaces))
            return TYPE_E_ELEMENTNOTFOUND;
        for (const CBusInterface& i : ifaces) {
            // With an interface given, its name must match exactly. With none, the first one
            // outside org.freedesktop.DBus is taken and remembered for later calls.
            if (m_iface.isEmpty() ? !IsStandardInterface(i.name) : i.name == m_iface) {
                m_iface = i.name;
                m_members.members = i.members + m_members.members;
                m_bKnown = true;
                return S_OK;
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    // Converts to the type the member declares, since the called side usually refuses other types.
    // A missing signature or one longer than a single character falls through to the variant's own
    // kind.
    HRESULT ToBus(const VARIANT& a, const QString& sig, QVariant& out) const
    {
        const char t = sig.size() == 1 ? sig[0].toLatin1() : '\0';
        const bool isText = a.vt == VT_BSTR;
        qlonglong n = 0;
        const bool numeric = isText ? TextToLong(a.bstrVal, n) : true;
        // Reals lose their fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        if (!isText)
            n = (a.vt == VT_R4 || a.vt == VT_R8) ? static_cast<qlonglong>(a.dblVal) : a.lVal;
        switch (t) {
        case 's':
            out = isText ? QString::fromStdU16String(a.bstrVal)
                         : (a.vt == VT_R4 || a.vt == VT_R8) ? QString::number(a.dblVal) : QString::number(a.lVal);
            return S_OK;
        case 'y':
        case 'n':
        case 'q':
        case 'i':
        case 'u':
        case 'x':
        case 't':
            if (!numeric)
                return DISP_E_TYPEMISMATCH;
            // The C++ type inside the QVariant decides the signature on the wire, so each case
            // needs its exact cast: a plain int would travel as 'i' even where 'y' was declared.
            switch (t) {
            case 'y': out = QVariant::fromValue(static_cast<uchar>(n)); break;
            case 'n': out = QVariant::fromValue(static_cast<short>(n)); break;
            case 'q': out = QVariant::fromValue(static_cast<ushort>(n)); break;
            case 'i': out = QVariant::fromValue(static_cast<int>(n)); break;
            case 'u': out = QVariant::fromValue(static_cast<uint>(n)); break;
            case 'x': out = QVariant::fromValue(n); break;
            default: out = QVariant::fromValue(static_cast<qulonglong>(n)); break;
            }
            return S_OK;
        case 'b':
            if (!numeric)
                return DISP_E_TYPEMISMATCH;
            out = n != 0;
            return S_OK;
        case 'd':
            if (isText) {
                bool ok = false;
                const double d = QString::fromStdU16String(a.bstrVal).trimmed().toDouble(&ok);
                if (!ok)
                    return DISP_E_TYPEMISMATCH;
                out = d;
            } else {
                out = (a.vt == VT_R4 || a.vt == VT_R8) ? a.dblVal : static_cast<double>(a.lVal);
            }
            return S_OK;
        case 'o': {
            // An object path has meaning only within its own service, so an object of another
            // program cannot be passed. A null pointer fails the cast and ends as a type mismatch.
            const auto* peer = dynamic_cast<const CBusDispatch*>(a.pdispVal);
            if (a.vt != VT_DISPATCH || !peer || peer->m_service != m_service)
                return DISP_E_TYPEMISMATCH;
            out = QVariant::fromValue(QDBusObjectPath(peer->m_path));
            return S_OK;
        }
        case 'v': {
            QVariant inner;
            // The empty signature makes the inner call use the variant's own kind, which then
            // travels wrapped in a D-Bus variant.
            const HRESULT hr = ToBus(a, QString(), inner);
            out = QVariant::fromValue(QDBusVariant(inner));
            return hr;
        }
        default:
            break;
        }
        // No declared type: the variant's own kind.
        switch (a.vt) {
        case VT_I2: out = QVariant::fromValue(static_cast<short>(a.lVal)); break;
        case VT_UI1: out = QVariant::fromValue(static_cast<uchar>(a.lVal)); break;
        case VT_BOOL: out = a.lVal != 0; break;
        case VT_R4:
        case VT_R8: out = a.dblVal; break;
        case VT_BSTR: out = QString::fromStdU16String(a.bstrVal); break;
        case VT_DISPATCH: {
            const auto* peer = dynamic_cast<const CBusDispatch*>(a.pdispVal);
            if (!peer || peer->m_service != m_service)
                return DISP_E_TYPEMISMATCH;
            out = QVariant::fromValue(QDBusObjectPath(peer->m_path));
            break;
        }
        // VT_I4 and the remaining kinds, VT_EMPTY among them, go out as a 32-bit integer taken
        // from lVal.
        default: out = static_cast<int>(a.lVal); break;
        }
        return S_OK;
    }

    void FromBus(const QVariant& in, VARIANT& out) const
    {
        // Values with no case below leave the result as VT_EMPTY instead of keeping what it held
        // before.
        out.Clear();
        QVariant v = in;
        // Properties.Get returns its value inside a variant, so one layer is taken off before the
        // type is examined.
        if (v.userType() == qMetaTypeId<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
            const QString path = v.value<QDBusObjectPath>().path();
            // The child has no interface yet; its own introspection picks one when it is first
            // asked for a name or its type information.
            auto* child = new CBusDispatch(m_service, path, QString());
            out.SetDispatch(child);
            // SetDispatch has added its own reference, so the one that came with new is given back
            // and the variant remains the sole owner.
            child->Release();
            return;
        }
        switch (v.userType()) {
        case QMetaType::QString:
            out.vt = VT_BSTR;
            out.bstrVal = v.toString().toStdU16String();
            break;
        case QMetaType::Bool:
            out.vt = VT_BOOL;
            out.lVal = v.toBool() ? VARIANT_TRUE : 0;
            break;
        case QMetaType::UChar:
            out.vt = VT_UI1;
            out.lVal = v.value<uchar>();
            break;
        case QMetaType::Short:
            out.vt = VT_I2;
            out.lVal = v.value<short>();
            break;
        case QMetaType::UShort:
        case QMetaType::Int:
            out.vt = VT_I4;
            out.lVal = v.toInt();
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            // Numbers that fit 32 bits stay integers and larger ones become reals: 5 gives VT_I4,
            // 3000000000 gives VT_R8. Beyond 2^53 a double no longer holds every integer exactly.
            const qlonglong n = v.toLongLong();
            if (n >= INT_MIN && n <= INT_MAX) {
                out.vt = VT_I4;
                out.lVal = static_cast<std::int32_t>(n);
            } else {
                out.vt = VT_R8;
                out.dblVal = static_cast<double>(n);
            }
            break;
        }
        case QMetaType::Double:
            out.vt = VT_R8;
            out.dblVal = v.toDouble();
            break;
        default:
            break; // arrays and structures have no text form here
        }
    }

    // A by-reference cell takes the value in its own kind.
    void StoreBack(const QVariant& in, VARIANT& cell) const
    {
        // Converted into a temporary first, because FromBus clears its target and the kind of the
        // cell must survive.
        VARIANT v;
        FromBus(in, v);
        const VARTYPE kind = cell.vt;
        switch (kind) {
        case VT_I2:
        case VT_I4:
        case VT_ERROR:
        case VT_UI1:
        case VT_BOOL:
            // Reals are cut to whole numbers, and text that is not an integer gives 0.
            cell.lVal = (v.vt == VT_R8) ? static_cast<std::int32_t>(v.dblVal)
                        : (v.vt == VT_BSTR) ? QString::fromStdU16String(v.bstrVal).toInt()
                                            : v.lVal;
            // lVal is wider than these kinds, so the value is brought into their range: 40000
            // becomes -25536 in a VT_I2 cell, and any nonzero value becomes VARIANT_TRUE in a
            // VT_BOOL cell.
            if (kind == VT_I2)
                cell.lVal = static_cast<std::int16_t>(cell.lVal);
            else if (kind == VT_UI1)
                cell.lVal = static_cast<std::uint8_t>(cell.lVal);
            else if (kind == VT_BOOL)
                cell.lVal = cell.lVal ? VARIANT_TRUE : 0;
            break;
        case VT_R4:
        case VT_R8:
            cell.dblVal = v.vt == VT_R8 ? v.dblVal : v.vt == VT_BSTR ? QString::fromStdU16String(v.bstrVal).toDouble()
                                                                      : static_cast<double>(v.lVal);
            break;
        case VT_BSTR:
            if (v.vt == VT_BSTR)
                cell.bstrVal = v.bstrVal;
            else if (v.vt == VT_R8)
                cell.bstrVal = QString::number(v.dblVal).toStdU16String();
            else
                cell.bstrVal = QString::number(v.lVal).toStdU16String();
            break;
        case VT_DISPATCH:
            // The cell adds its own reference before v releases its one at the end of this method.
            // A value that is not an object leaves the cell without one.
            cell.SetDispatch(v.vt == VT_DISPATCH ? v.pdispVal : nullptr);
            break;
        default:
            cell = v; // a variant cell takes whatever came
            break;
        }
    }

    QString m_service, m_path, m_iface;
    CBusInterface m_members;
    // Tried without known means that introspection failed: names are then accepted as written, and
    // argument counts and types go unchecked.
    bool m_bTried = false;
    bool m_bKnown = false;
};

// Writes out only on success, so a value that is absent or not REG_SZ leaves the caller's default
// in place.
bool ReadClassValue(HKEY key, const char* name, QString& out)
{
    char buf[1024];
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The size may count the closing zero, which must not become part of the name: "abc" stored
    // with it has size 4 and yields three characters. The test of size first keeps an empty value
    // from reading before the buffer.
    out = SjisToQString(std::string_view(buf, size && buf[size - 1] == '\0' ? size - 1 : size));
    return true;
}

} // namespace

// On success the caller owns the one reference that came with new and must release it; on failure
// *object stays null. The object itself is not contacted here, so a wrong path or interface shows
// up only when it is first used.
HRESULT CreateDispatchFromProgId(const std::string& progId, IDispatchObject** object)
{
    *object = nullptr;
    QString service = SjisToQString(progId);
    QString iface = service;
    // Without registry values the ProgID supplies all three parts: "Velora.App" gives service and
    // interface "Velora.App" and path "/Velora/App".
    QString path = QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
    HKEY key = nullptr;
    // A missing DBus key is no error. Each value found there replaces just its own default.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, (progId + "\\DBus").c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ReadClassValue(key, "Service", service);
        ReadClassValue(key, "Path", path);
        ReadClassValue(key, "Interface", iface);
        RegCloseKey(key);
    }
    // Checked after the registry has been read, because its values may be malformed as well.
    if (!IsValidBusName(service) || !IsValidPath(path) || !QDBusConnection::sessionBus().isConnected())
        return REGDB_E_CLASSNOTREG;
    QDBusMessage has = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    has << service;
    const QDBusMessage owned = CallBus(has);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty() || !owned.arguments().first().toBool()) {
        // Activation starts the program the bus knows for that name.
        QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                            QStringLiteral("/org/freedesktop/DBus"),
                                                            QStringLiteral("org.freedesktop.DBus"),
                                                            QStringLiteral("StartServiceByName"));
        // The flags argument must be unsigned, as the bus expects the signature "su"; a plain 0
        // would be sent as 'i'.
        start << service << 0u;
        if (CallBus(start).type() != QDBusMessage::ReplyMessage)
            return REGDB_E_CLASSNOTREG;
    }
    *object = new CBusDispatch(service, path, iface);
    return S_OK;
}

// Reads a file of introspection XML, so the types come out just as GetTypeInfo describes a live
// object. Unlike Introspect it keeps every interface, the bus's own included. A file that is
// malformed or names no interface fails, and types is then empty.
HRESULT LoadTypeLibrary(const std::string& path, std::vector<CTypeInfo>& types)
{
    types.clear();
    QFile f(SjisPathToQString(path));
    if (!f.open(QIODevice::ReadOnly))
        return TYPE_E_CANTLOADLIBRARY;
    QList<CBusInterface> ifaces;
    if (!ParseIntrospection(QString::fromUtf8(f.readAll()), ifaces) || ifaces.isEmpty())
        return TYPE_E_CANTLOADLIBRARY;
    for (const CBusInterface& i : ifaces)
        types.push_back(DescribeInterface(i));
    return S_OK;
}
