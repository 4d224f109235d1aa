// Scripts driving objects of other programs: the value conversions against an object of the
// test's own, and the "&" forms end to end against a Python object on the session bus.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "script/com/cominterface.h"
#include "script/com/scriptobjectmap.h"
#include "tests/peers/ddepeer.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Records what a call passed, in the order it arrived, and answers with what the test set.
class CRecordingObject : public IDispatchObject
{
public:
    // Fails with an empty CTypeInfo unless a test sets both fields, so declared kinds are written
    // straight into the maps of the CInterface.
    HRESULT GetTypeInfo(CTypeInfo& info) override
    {
        info = types;
        return typeResult;
    }
    // Every name resolves to id 1, so a lookup here can't fail. The names list shows whether a
    // call got as far as the lookup.
    HRESULT GetIDOfName(const std::string& name, DISPID& id) override
    {
        names.push_back(name);
        id = 1;
        return S_OK;
    }
    HRESULT Invoke(DISPID, WORD kind, std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO*) override
    {
        // The arguments are copied as they arrived, before the loop below writes through the
        // references.
        kinds.push_back(kind);
        passed = args;
        // Acts as a callee with out parameters: a reference to a VT_I4 gets 7, and other arguments
        // stay as they are.
        for (VARIANT& a : args)
            if ((a.vt & VT_BYREF) && a.pRef && a.pRef->vt == VT_I4)
                a.pRef->lVal = 7;
        if (result)
            *result = answer;
        return S_OK;
    }
    CTypeInfo types;
    HRESULT typeResult = TYPE_E_ELEMENTNOTFOUND;
    std::vector<std::string> names;
    std::vector<WORD> kinds;
    std::vector<VARIANT> passed;
    VARIANT answer;
};

// Tests call through com and read from object what arrived at the other side. Each case makes a
// new one, so neither recorded calls nor declared kinds carry over.
struct CConnected
{
    CConnected()
    {
        object = new CRecordingObject;
        com.AttachDispatch(object, false);
    }
    CRecordingObject* object;
    CInterface com;
};

// No kinds are declared here, so the form of the text alone decides. Plain digits become VT_I4,
// but a sign, a point or a letter makes the whole text a VT_BSTR, as with "-12". A form such as
// &SHORT(...) names the kind itself.
TEST(ComConversion, ArgumentTextsBecomeTheKindsTheirFormsName)
{
    struct Case
    {
        const char* text;
        VARTYPE vt;
        std::int32_t lVal;
        const char* str;
    };
    // Narrow kinds wrap: &SHORT(70000) keeps the low 16 bits, 70000 - 65536 = 4464. &BOOL(70000)
    // gives 1 while &BOOL(-1) stays -1. For &UCHAR and &CY the kind is what counts, and lVal is
    // expected to stay 0.
    const Case cases[] = {
        {"12", VT_I4, 12, nullptr},         {"-12", VT_BSTR, 0, "-12"},       {"1.5", VT_BSTR, 0, "1.5"},
        {"12a", VT_BSTR, 0, "12a"},         {"&BOOL(-1)", VT_BOOL, -1, nullptr}, {"&BOOL(70000)", VT_BOOL, 1, nullptr},
        {"&UCHAR(200)", VT_UI1, 0, nullptr}, {"&SHORT(70000)", VT_I2, 4464, nullptr}, {"&long(7)", VT_I4, 7, nullptr},
        {"&STR(12)", VT_BSTR, 0, "12"},     {"&CY(5)", VT_CY, 0, nullptr},
        // Beyond 32 bits a number saturates as a 32-bit long reader's does.
        {"3000000000", VT_I4, 2147483647, nullptr}, {"&long(3000000000)", VT_I4, 2147483647, nullptr},
        {"&long(-3000000000)", VT_I4, -2147483647 - 1, nullptr}, {"99999999999999999999", VT_I4, 2147483647, nullptr},
    };
    for (const Case& c : cases) {
        CConnected t;
        // The argument comes from the list, not from the member text, whose parentheses are empty
        // here.
        ASSERT_TRUE(t.com.CallMethod("m()", {c.text})) << c.text;
        ASSERT_EQ(t.object->passed.size(), 1u) << c.text;
        const VARIANT& v = t.object->passed[0];
        EXPECT_EQ(v.vt, c.vt) << c.text;
        // A null str marks a row whose value is checked in lVal.
        if (c.str)
            EXPECT_EQ(v.bstrVal, QString::fromLatin1(c.str).toStdU16String()) << c.text;
        else
            EXPECT_EQ(v.lVal, c.lVal) << c.text;
    }
}

// IDispatch takes its arguments last first, so {"1", "", "2"} arrives as 2, 1. The empty one
// leaves no gap or placeholder.
TEST(ComConversion, ArgumentsArriveInReverseOrderAndEmptyOnesAreDropped)
{
    CConnected t;
    ASSERT_TRUE(t.com.CallMethod("m(1, , 2)", {"1", "", "2"}));
    ASSERT_EQ(t.object->passed.size(), 2u);
    EXPECT_EQ(t.object->passed[0].lVal, 2);
    EXPECT_EQ(t.object->passed[1].lVal, 1);
    EXPECT_EQ(t.object->kinds.back(), DISPATCH_METHOD);
}

TEST(ComConversion, DeclaredKindsWinAndReferencesComeBack)
{
    CConnected t;
    CComMethodInfo m;
    m.m_strName = "m";
    m.m_params = {VT_BSTR, VT_BYREF | VT_I4};
    // The maps are keyed by the name in capitals, while the call may spell it "m".
    t.com.m_methods["M"] = m;
    ASSERT_TRUE(t.com.CallMethod("m(123, &PLONG(%n))", {"123", "&PLONG(%n)"}));
    // The order is reversed, so passed[1] is the first argument. Undeclared, "123" would be a
    // VT_I4; the declared VT_BSTR keeps it a text.
    EXPECT_EQ(t.object->passed[1].vt, VT_BSTR);
    EXPECT_EQ(t.object->passed[1].bstrVal, u"123");
    // The 7 that Invoke wrote through the reference comes back as text, under the variable named
    // inside &PLONG(...).
    EXPECT_EQ(t.com.ByRefValues().at("%n"), "7");

    // A value an expansion made never names a variable to write.
    CConnected u;
    // The flags run parallel to the arguments, and false marks a text that came from an expansion.
    // The call still goes through, but nothing is handed back for %x.
    ASSERT_TRUE(u.com.CallMethod("m(&PLONG(%x))", {"&PLONG(%x)"}, {false}));
    EXPECT_TRUE(u.com.ByRefValues().empty());
}

TEST(ComConversion, PropertyWritesTakeThePropertysKind)
{
    CConnected t;
    // VT_VARIANT leaves the kind to the text that is assigned, while VT_I2 forces it.
    t.com.m_properties["VALUE"] = CComPropertyInfo{"Value", VT_VARIANT};
    t.com.m_properties["COUNT"] = CComPropertyInfo{"Count", VT_I2};
    ASSERT_TRUE(t.com.PutProperty("Value = "));
    EXPECT_EQ(t.object->passed[0].vt, VT_I4); // an empty value is the number 0
    ASSERT_TRUE(t.com.PutProperty("Value = &STR(5)"));
    EXPECT_EQ(t.object->passed[0].vt, VT_BSTR);
    // "count" finds COUNT whatever its case, and its VT_I2 wraps 70000 to 4464 although the text
    // carries no form.
    ASSERT_TRUE(t.com.PutProperty("count = 70000"));
    EXPECT_EQ(t.object->passed[0].lVal, 4464);
    EXPECT_EQ(t.object->kinds.back(), DISPATCH_PROPERTYPUT);
    // An unknown property needs a typed value.
    EXPECT_FALSE(t.com.PutProperty("Other = 5"));
    ASSERT_TRUE(t.com.PutProperty("Other = &LONG(5)"));
    EXPECT_EQ(t.object->passed[0].vt, VT_I4);
}

// Property reads and method calls share the conversion except for VT_BOOL, which reads as a number
// from a property and as a word from a method. VT_CY has no text, yet the call succeeds.
TEST(ComConversion, ResultsBecomeTexts)
{
    struct Case
    {
        VARTYPE vt;
        std::int32_t lVal;
        double dbl;
        const char* property; // as a property read gives it
        const char* method;   // as a method result gives it
    };
    const Case cases[] = {
        {VT_BOOL, -1, 0, "-1", "TRUE"},        {VT_BOOL, 0, 0, "0", "FALSE"},
        {VT_I2, -5, 0, "-5", "-5"},            {VT_I4, 70000, 0, "70000", "70000"},
        {VT_R8, 0, 1.5, "1.500000", "1.500000"}, {VT_UI1, 200, 0, "200", "200"},
        {VT_CY, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        CConnected t;
        // Integer kinds and VT_BOOL take their value from lVal, VT_R8 from dblVal, so each row
        // fills both and leaves the unused one 0.
        t.object->answer.vt = c.vt;
        t.object->answer.lVal = c.lVal;
        t.object->answer.dblVal = c.dbl;
        ASSERT_TRUE(t.com.GetProperty("Value"));
        EXPECT_EQ(t.com.m_strValue, c.property) << c.vt;
        ASSERT_TRUE(t.com.CallMethod("m()", {}));
        EXPECT_EQ(t.com.m_strMethodResult, c.method) << c.vt;
    }
    CConnected t;
    t.object->answer.vt = VT_NULL;
    // VT_NULL makes the read fail even though Invoke itself returned S_OK.
    EXPECT_FALSE(t.com.GetProperty("Value"));
    EXPECT_FALSE(t.com.GetProperty("a.b")); // no call for a member text with "."
    // Only "Value" was looked up; "a.b" was refused before GetIDOfName.
    EXPECT_EQ(t.object->names.size(), 1u);
}

TEST(ComConversion, UnknownCodesHaveNoText)
{
    CInterface com;
    com.SetLastError(DISP_E_UNKNOWNNAME);
    EXPECT_EQ(com.m_strLastError, "Unknown name.");
    // A code without a text must also clear the text of the error before it, or "Unknown name."
    // would stay beside the wrong code.
    com.SetLastError(REGDB_E_CLASSNOTREG);
    EXPECT_EQ(com.m_lastError, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(com.m_strLastError, "");
    EXPECT_FALSE(com.CreateComFromProgId(""));
}

// Loading a description only fills the member maps; it makes no connection, hence m_bDeclared
// without m_bConnected. No peer process is needed here.
TEST(ComTypeLibrary, AnIntrospectionFileGivesTheMemberKinds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.xml"));
    QFile::copy(QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/objectpeer.xml"), path);
    CInterface com;
    ASSERT_TRUE(com.OnLoadtlb("&app", "org.velora.Test.App", "org.velora.Test.App", path.toStdString()));
    EXPECT_TRUE(com.m_bDeclared);
    EXPECT_FALSE(com.m_bConnected);
    EXPECT_EQ(com.m_properties.at("TITLE").m_vt, VT_BSTR);
    EXPECT_EQ(com.m_properties.at("VISIBLE").m_vt, VT_BOOL);
    EXPECT_EQ(com.m_properties.at("CHILD").m_vt, VT_DISPATCH);
    EXPECT_EQ(com.m_methods.at("FILL").m_params, (std::vector<VARTYPE>{VT_BYREF | VT_I4}));
    EXPECT_EQ(com.m_methods.at("ADD").m_params, (std::vector<VARTYPE>{VT_I4, VT_I4}));

    CInterface none;
    // A readable file that lacks the interface counts as success with nothing declared. Only a
    // file that can't be read makes the load fail.
    EXPECT_TRUE(none.OnLoadtlb("&x", "p", "org.velora.Nothing", path.toStdString()));
    EXPECT_TRUE(none.m_methods.empty());
    EXPECT_FALSE(none.m_bDeclared);
    CInterface missing;
    EXPECT_FALSE(missing.OnLoadtlb("&x", "p", "org.velora.Test.App", dir.filePath(QStringLiteral("no.xml")).toStdString()));
}

// The Python object on the test's bus.
class CObjectPeer
{
public:
    // Waits up to 15 seconds for the "ready" line. The wait also ends when the process stops, so a
    // missing interpreter or a crash fails at once instead of using up the time.
    bool Start(const QString& busName)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/objectpeer.py"), busName});
        return PumpUntil([&] {
            m_out += m_process.readAllStandardOutput();
            return m_out.contains("ready\n") || m_process.state() == QProcess::NotRunning;
        }, 15000) && m_out.contains("ready\n");
    }
    ~CObjectPeer()
    {
        // Waits for the end after the kill, so that the QProcess is not destroyed while its child
        // still runs.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The calls it reported so far.
    QList<QJsonObject> Calls()
    {
        // Output is only ever appended, and the whole of it is parsed again on each call. A line
        // read only in part is not valid JSON yet, so it is skipped now and found next time;
        // "ready" is skipped the same way.
        m_out += m_process.readAllStandardOutput();
        QList<QJsonObject> out;
        for (const QByteArray& line : m_out.split('\n')) {
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (doc.isObject())
                out.push_back(doc.object());
        }
        return out;
    }
    // The first report with that key and value, waited for a while.
    QJsonObject WaitFor(const QString& key, const QString& value)
    {
        // Stays empty on a timeout, so the caller's checks of its fields fail rather than this
        // function.
        QJsonObject found;
        PumpUntil([&] {
            // Gives the pipe up to 50 ms per round. Reports that came in before the wait began are
            // searched too.
            m_process.waitForReadyRead(50);
            for (const QJsonObject& c : Calls())
                if (c[key] == value) {
                    found = c;
                    return true;
                }
            return false;
        }, 5000);
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

class ComBridgeTest : public ::testing::Test
{
protected:
    // After a failed assertion in SetUp gtest skips the test body, so the tests can count on a
    // peer that has reported ready.
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        ASSERT_TRUE(peer.Start(QStringLiteral("org.velora.Test.App")));
    }
    // Runs the lines as a function of service "svc", so failures print their error lines.
    void RunInFunction(const std::string& body)
    {
        // The first body is /f, later ones /f1, /f2 and so on, so a second run does not redefine
        // the first. The error lines expected below contain "/svc.f" because they come from a
        // first run.
        const std::string name = m_nRuns ? "/f" + std::to_string(m_nRuns) : "/f";
        ++m_nRuns;
        host.Define(name, body, "svc");
        host.Run(name, "svc");
    }
    int m_nRuns = 0;
    // The key is the service name in capitals. The entry has to exist already, so call this only
    // after a run that used objects.
    CScriptObjectMap& Map() { return *host.objectMaps["SVC"]; }
    // Members are destroyed in reverse order: host goes first, while the peer process still runs,
    // and home goes last.
    ScopedVeloraHome home;
    CObjectPeer peer;
    CRecordingHost host;
};

// Creating and releasing take the bare name "app", but &ISCOMCONNECT finds the object only as
// "&app". Fill and Swap show both ways back from a call: Swap returns 2 as its result and also
// puts "s%" into the variable %s.
TEST_F(ComBridgeTest, ObjectsAreMadeReadWrittenCalledAndReleased)
{
    RunInFunction("%made = &CREATECOMOBJECT(app, org.velora.Test.App)\r\n"
                  "%with = &ISCOMCONNECT(&app)\r\n"
                  "%without = &ISCOMCONNECT(app)\r\n"
                  "%title = &app.Title\r\n"
                  "&app.Title = hello\r\n"
                  "%visible = &app.visible\r\n"
                  "&app.Visible = 1\r\n"
                  "%shown = &app.Visible\r\n"
                  "%sum = &app.Add(2, 3)\r\n"
                  "%echo = &app.Echo(123)\r\n"
                  "%filled = &app.Fill(&PLONG(%n))\r\n"
                  "%len = &app.Swap('%s')");
    EXPECT_EQ(host.Var("%made", "svc"), "1");
    EXPECT_EQ(host.Var("%with", "svc"), "1");
    EXPECT_EQ(host.Var("%without", "svc"), "0");
    EXPECT_EQ(host.Var("%title", "svc"), "ready");
    EXPECT_EQ(host.Var("%visible", "svc"), "0");
    // The script wrote 1, but a true boolean property reads back as -1.
    EXPECT_EQ(host.Var("%shown", "svc"), "-1");
    EXPECT_EQ(host.Var("%sum", "svc"), "5");
    EXPECT_EQ(host.Var("%echo", "svc"), "123");
    EXPECT_EQ(host.Var("%n", "svc"), "7");
    EXPECT_EQ(host.Var("%len", "svc"), "2");
    EXPECT_EQ(host.Var("%s", "svc"), "s%");
    // The peer reports from its own process, so the write is waited for. Type "s" is the D-Bus
    // signature of a string.
    const QJsonObject set = peer.WaitFor(QStringLiteral("set"), QStringLiteral("Title"));
    EXPECT_EQ(set[QStringLiteral("value")], QStringLiteral("hello"));
    EXPECT_EQ(set[QStringLiteral("type")], QStringLiteral("s"));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.console.empty()) << host.console.front();

    RunInFunction("%gone = &RELEASECOMOBJECT(app)");
    EXPECT_EQ(host.Var("%gone", "svc"), "1");
    EXPECT_EQ(Map().Lookup("&app"), nullptr);
}

// An object result gets the name on the left of the assignment, and can then be called like one
// the script created. Assigned to a % variable, it is kept under the fixed name "&...DISP", and
// the variable receives that name as its text.
TEST_F(ComBridgeTest, ReturnedObjectsAreNamedByAssignment)
{
    RunInFunction("%made = &CREATECOMOBJECT(app, org.velora.Test.App)\r\n"
                  "&kid = &app.Child\r\n"
                  "%name = &kid.Name\r\n"
                  "&two = &app.MakeChild(second)\r\n"
                  "%hello = &two.Hello()\r\n"
                  "%placeholder = &app.MakeChild(third)");
    EXPECT_EQ(host.Var("%name", "svc"), "first");
    EXPECT_EQ(host.Var("%hello", "svc"), "hello from second");
    EXPECT_EQ(host.Var("%placeholder", "svc"), "&...DISP");
    EXPECT_NE(Map().Lookup("&...DISP"), nullptr);
    EXPECT_TRUE(host.console.empty()) << host.console.front();
}

// %msg holds "%x" and %chan holds "&chan". If names were looked for after expansion, Fill would
// write its 7 into %x and Echo would get an object reference. Instead %x stays unset and Echo
// returns the plain text.
TEST_F(ComBridgeTest, ExpandedTextNeverNamesAVariableOrAnObject)
{
    host.vars.SetVariable("%msg", "svc", "%x");
    host.vars.SetVariable("%chan", "svc", "&chan");
    RunInFunction("%made = &CREATECOMOBJECT(app, org.velora.Test.App)\r\n"
                  "%filled = &app.Fill(&PLONG(%msg))\r\n"
                  "%echo = &app.Echo(%chan)");
    EXPECT_EQ(host.Var("%x", "svc"), "<unset>");
    EXPECT_EQ(host.Var("%echo", "svc"), "&chan");
    ASSERT_NE(Map().Lookup("&app"), nullptr);
    EXPECT_TRUE(Map().Lookup("&app")->m_bConnected);
}

// A failed property read yields "0", while a failed method call leaves its own source text as the
// value. The function goes on after the first failure, since Fail still gets its answer.
TEST_F(ComBridgeTest, FailuresPrintTheirLinesAndReleaseTheService)
{
    RunInFunction("%made = &CREATECOMOBJECT(app, org.velora.Test.App)\r\n"
                  "%other = &CREATECOMOBJECT(other, org.velora.Test.App)\r\n"
                  "%unknown = &app.Nope\r\n"
                  "%failed = &app.Fail()");
    EXPECT_EQ(host.Var("%unknown", "svc"), "0");
    EXPECT_EQ(host.Var("%failed", "svc"), "&app.Fail()");
    ASSERT_EQ(host.console.size(), 2u);
    // The two lines differ in where the space around the line break stands, and both are compared
    // byte by byte. \x81\xA8 is the arrow → in CP932.
    EXPECT_EQ(host.console[0], "ERROR! in /svc.f \r\n \x81\xA8 %unknown = &app.Nope SCODE=0x80020006 : ERR_MSG=[Unknown name.])\r\n");
    EXPECT_EQ(host.console[1], "ERROR! in /svc.f\r\n  \x81\xA8 %failed = &app.Fail() SCODE=0x80020009 : ERR_MSG=[it broke])\r\n");
    // The object "other" had no failing call, yet it is gone as well: the whole service is
    // released, not just the object at fault.
    EXPECT_TRUE(Map().IsEmpty());

    RunInFunction("%missing = &CREATECOMOBJECT(x, org.velora.Test.Missing)");
    EXPECT_EQ(host.Var("%missing", "svc"), "&CREATECOMOBJECT(x, org.velora.Test.Missing)");
}

// A name with no bus service of its own is looked up under HKEY_CLASSES_ROOT, where the DBus
// subkey gives the service, path and interface to connect to.
TEST_F(ComBridgeTest, AProgIdResolvesThroughTheClassesKey)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Velora.TestApp\\DBus", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char* name, const std::string& v) {
        // The size of a REG_SZ value includes the terminating null, hence the + 1.
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
    };
    set("Service", "org.velora.Test.App");
    set("Path", "/org/velora/Test/App");
    set("Interface", "org.velora.Test.App");
    RegCloseKey(key);
    RunInFunction("%made = &CREATECOMOBJECT(app, Velora.TestApp)\r\n%sum = &app.Add(4, 5)");
    EXPECT_EQ(host.Var("%sum", "svc"), "9");
    // The subkey goes first, because RegDeleteKey does not remove a key that still has subkeys.
    RegDeleteKey(HKEY_CLASSES_ROOT, "Velora.TestApp\\DBus");
    RegDeleteKey(HKEY_CLASSES_ROOT, "Velora.TestApp");
}

} // namespace
