// HTTP fetches against lighttpd: the status matrix, the questions before writing, /urlget's
// callback, and a shutdown while a server never answers.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "script/install/httpfetch.h"
#include "tests/peers/httppeer.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Keeps a copy of each finished record, because OnDone gets a reference and the tests look at the
// result later.
class CRecordingClient : public CHttpFetchClient
{
public:
    void OnDone(CHttpRequest& record) override { done.push_back(record); }
    std::vector<CHttpRequest> done;
};

// Answers inside AskYesNo itself, so no dialog or event loop is needed. The text is stored before
// the answer runs, and a test can therefore check both how many questions came and how they were
// worded.
class CScriptedQuestions : public CHttpQuestions
{
public:
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override
    {
        asked.push_back(text);
        answer(yes);
    }
    bool yes = true;
    std::vector<std::string> asked;
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Runs a local lighttpd with redirects and a password-protected path, and a fetcher whose results
// and questions are recorded. Each test gets its own server, folder and fetcher.
class HttpFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_LIGHTTPD();
        ASSERT_TRUE(server.WriteDoc(QStringLiteral("ok.txt"), "ok body\n"));
        ASSERT_TRUE(server.WriteDoc(QStringLiteral("target.txt"), "target body\n"));
        ASSERT_TRUE(server.WriteFile(QStringLiteral("users"), "me:secret\n"));
        // The users file has to exist before the server starts, since these rules name its path.
        // QString::arg replaces just %1 here and passes %PORT% on unchanged.
        const QString rules = QStringLiteral(
            "$HTTP[\"url\"] == \"/moved\" { url.redirect = (\"\" => \"http://127.0.0.1:%PORT%/target.txt\") "
            "url.redirect-code = 302 }\n"
            "$HTTP[\"url\"] == \"/gone\" { url.redirect = (\"\" => \"http://127.0.0.1:%PORT%/target.txt\") "
            "url.redirect-code = 301 }\n"
            "$HTTP[\"url\"] == \"/twice\" { url.redirect = (\"\" => \"http://127.0.0.1:%PORT%/moved\") "
            "url.redirect-code = 302 }\n"
            "$HTTP[\"url\"] == \"/relative\" { url.redirect = (\"\" => \"/target.txt\") url.redirect-code = 303 }\n"
            "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"%1\"\n"
            "auth.require = (\"/secret\" => (\"method\" => \"basic\", \"realm\" => \"r\", \"require\" => \"valid-user\"))\n")
                                  .arg(server.FilePath(QStringLiteral("users")));
        ASSERT_TRUE(server.Start(rules)) << server.Error().toStdString() << server.Output().toStdString();
        wnd.SetQuestions(&questions);
    }
    // One fetch with permission to write, waited for.
    CHttpRequest FetchOne(const QString& url, const QString& file, int flags = HTTP_FLAG_RELOAD, int allowed = 1)
    {
        // Emptied first so that the wait below ends on this fetch's record and not on an earlier
        // one. If the wait times out, the expectation fails and an empty record is returned, so
        // front() is not called on an empty vector.
        client.done.clear();
        EXPECT_TRUE(wnd.Fetch("svc", url.toStdString(), file.toStdString(), flags, allowed));
        EXPECT_TRUE(PumpUntil([&] { return !client.done.empty(); }, 20000));
        return client.done.empty() ? CHttpRequest() : client.done.front();
    }
    // Gives the body as another client sees it, for the error page whose text the test does not
    // know beforehand.
    QString Curl(const QString& url)
    {
        QProcess p;
        p.start(QStringLiteral("curl"), {QStringLiteral("-s"), url});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    CLighttpdPeer server;
    QTemporaryDir dir;
    CRecordingClient client;
    CScriptedQuestions questions;
    // Declared last, so it is destroyed first, while the client and the questions it points to
    // still exist.
    CHttpFetchWnd wnd{&client};
};

TEST_F(HttpFetchTest, StatusMatrix)
{
    struct Case
    {
        const char* path; // on the server, or a whole URL
        int httpStatus;
        int fileStatus;
        const char* body; // null: whatever the server sent (compared with curl), "<none>": no file
    };
    // One redirect to a full URL is followed: /moved ends as 200 with the target's body. /twice
    // leads to /moved, whose own redirect is not followed, so the result is 302 and no file. The
    // relative location of /relative is not followed either. A 404 still counts as fetched and its
    // page is saved, while a 401 fails without a file. The https and ftp URLs fail with status 0,
    // as no HTTP answer was had.
    const Case cases[] = {
        {"/ok.txt", 200, HTTP_FILE_FETCHED, "ok body\n"},
        {"/moved", 200, HTTP_FILE_FETCHED, "target body\n"},
        {"/gone", 200, HTTP_FILE_FETCHED, "target body\n"},
        {"/twice", 302, HTTP_FILE_FAILED, "<none>"},
        {"/relative", 303, HTTP_FILE_FAILED, "<none>"},
        {"/secret", 401, HTTP_FILE_FAILED, "<none>"},
        {"/missing", 404, HTTP_FILE_FETCHED, nullptr},
        {"https://127.0.0.1/ok.txt", 0, HTTP_FILE_FAILED, "<none>"},
        {"ftp://127.0.0.1/ok.txt", 0, HTTP_FILE_FAILED, "<none>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new file name for each case, so a body left by an earlier one cannot hide a missing
        // file.
        const QString file = dir.filePath(QStringLiteral("f%1").arg(n++));
        const QString url = c.path[0] == '/' ? server.Url(QLatin1String(c.path)) : QLatin1String(c.path);
        const CHttpRequest r = FetchOne(url, file);
        EXPECT_EQ(r.m_nHttpStatus, c.httpStatus) << c.path;
        EXPECT_EQ(r.m_nFileStatus, c.fileStatus) << c.path;
        EXPECT_EQ(ReadAll(file), c.body ? QByteArray(c.body) : Curl(url).toUtf8()) << c.path;
    }
    EXPECT_EQ(wnd.GetRunningCount(), 0);
    // Text without a URL is refused by the return value at once, so there is nothing to wait for.
    EXPECT_FALSE(wnd.Fetch("svc", "no url here", dir.filePath(QStringLiteral("x")).toStdString(), 1, 1));
}

TEST_F(HttpFetchTest, QuestionsComeBeforeWriting)
{
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    questions.yes = false;
    // With allowed at 0 the fetcher must ask. A refusal still delivers a record, with
    // HTTP_FILE_NONE, which is what lets FetchOne return.
    EXPECT_EQ(FetchOne(server.Url(QStringLiteral("/ok.txt")), fresh, HTTP_FLAG_RELOAD, 0).m_nFileStatus, HTTP_FILE_NONE);
    ASSERT_EQ(questions.asked.size(), 1u);
    // The question is Shift_JIS text, so the word is searched for by its bytes; a UTF-8 literal
    // would not match.
    EXPECT_NE(questions.asked[0].find("\x90\x56\x8B\x4B"), std::string::npos); // "新規"
    EXPECT_FALSE(QFile::exists(fresh));

    questions.yes = true;
    EXPECT_EQ(FetchOne(server.Url(QStringLiteral("/ok.txt")), fresh, HTTP_FLAG_RELOAD, 0).m_nFileStatus,
              HTTP_FILE_FETCHED);
    EXPECT_EQ(ReadAll(fresh), "ok body\n");

    // An existing file without leave to replace it: nothing, no question.
    questions.asked.clear();
    EXPECT_EQ(FetchOne(server.Url(QStringLiteral("/target.txt")), fresh, HTTP_FLAG_RELOAD, 0).m_nFileStatus,
              HTTP_FILE_NONE);
    EXPECT_TRUE(questions.asked.empty());
    // The flag decides here: with HTTP_FLAG_RELOAD the existing file was left alone without
    // asking, while HTTP_FLAG_OVERWRITE leads to a question, worded differently from the one for a
    // new file.
    EXPECT_EQ(FetchOne(server.Url(QStringLiteral("/target.txt")), fresh, HTTP_FLAG_OVERWRITE, 0).m_nFileStatus,
              HTTP_FILE_FETCHED);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("\x8F\xE3\x8F\x91"), std::string::npos); // "上書"
    EXPECT_EQ(ReadAll(fresh), "target body\n");
}

// The scripts' fetches of a host: the callback runs as the document would run it.
class CFetchHost : public CRecordingHost
{
public:
    CFetchHost() { requests.SetQuestions(&questions); }
    CHttpRequestWnd* GetHttpRequestWnd() override { return &requests; }
    CScriptedQuestions questions;
    // Takes the host as its client, so finished fetches come back to it. It is declared after the
    // questions and therefore destroyed before them.
    CHttpRequestWnd requests{this};
};

TEST_F(HttpFetchTest, UrlGetCallsItsFunctionWithTheResults)
{
    ScopedVeloraHome home;
    CFetchHost host;
    // The callback copies the results into % variables under the same service, where the test can
    // read them after the function has ended.
    host.Define("/done", "%url = $geturl\r\n%status = $httpstatus\r\n%file = $httpfilestatus\r\n%a = $1\r\n%b = $2",
                "svc");
    const std::string url = server.Url(QStringLiteral("/moved")).toStdString();
    EXPECT_EQ(host.Run("/urlget " + url + " got.txt 0 done x y", "svc"), SCRIPT_OK);
    // The fetch finishes after /urlget has returned, so its SCRIPT_OK says only that the request
    // was taken. The wait ends when the callback sets %file.
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%file", "svc") != "<unset>"; }, 20000));
    // $geturl is the address that was asked for, while the status and the body belong to the
    // redirect's target.
    EXPECT_EQ(host.Var("%url", "svc"), url);
    EXPECT_EQ(host.Var("%status", "svc"), "200");
    EXPECT_EQ(host.Var("%file", "svc"), "1");
    EXPECT_EQ(host.Var("%a", "svc"), "x");
    EXPECT_EQ(host.Var("%b", "svc"), "y");
    EXPECT_EQ(host.questions.asked.size(), 1u); // not in the setting's writable files
    EXPECT_EQ(ReadAll(home.path() + QStringLiteral("/got.txt")), "target body\n");

    // A listed file is written without a question; a bad mode or no callback is refused.
    std::string path;
    // The list holds the full path, though the command names just got.txt, which is placed in the
    // home folder.
    host.setting.WritableFiles = {QString(home.path() + QStringLiteral("/got.txt")).toStdString()};
    // Reset because the first run left "1" here, and the next wait would end before the second
    // fetch had finished.
    host.vars.SetVariable("%file", "svc", "<unset>");
    host.questions.asked.clear();
    // Quoted, the function and its arguments travel as one argument and are split later, so $1 is
    // p.
    EXPECT_EQ(host.Run("/urlget " + url + " got.txt 10 \"done p q\"", "svc"), SCRIPT_OK);
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%file", "svc") != "<unset>"; }, 20000));
    EXPECT_TRUE(host.questions.asked.empty());
    EXPECT_EQ(host.Var("%a", "svc"), "p");
    EXPECT_EQ(host.Run("/urlget " + url + " got.txt 5 done", "svc"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/urlget " + url + " got.txt 0", "svc"), SCRIPT_ERROR);
    // An empty file name is refused as well.
    EXPECT_EQ(host.Run("/urlget " + url + " \"\" 0 done", "svc"), SCRIPT_ERROR);
}

// A body that comes too slowly, or for too long, ends the fetch as a failed one; a long body
// that keeps above the rate floor is fetched whole.
TEST(HttpFetchLimits, ARateFloorAndATimeCapEndFetches)
{
    struct Case
    {
        const char* what;
        int bytes;          // the server sends this much ...
        double every;       // ... every so many seconds ...
        long long total;    // ... this much in all (-1: for ever)
        const char* limits; // rate in bytes a second, window and total in seconds
        int fileStatus;
        qint64 atLeastMs;   // the limit, not something else, ended it
    };
    // The first server sends 2 bytes a second, far below 1024, and is cut after the one-second
    // window. The second sends 8192 bytes every 0.05 seconds, about 160000 a second, so the floor
    // never applies and the two-second cap ends it. The third sends 50 such pieces, 409600 bytes
    // in about 2.5 seconds, and outlasts several windows without being cut.
    const Case cases[] = {
        {"two bytes a second", 1, 0.5, -1, "rate=1024,window=1,total=600", HTTP_FILE_FAILED, 900},
        {"fast but never ending", 8192, 0.05, -1, "rate=1024,window=1,total=2", HTTP_FILE_FAILED, 1900},
        {"long and above the floor", 8192, 0.05, 8192 * 50, "rate=1024,window=1,total=600", HTTP_FILE_FETCHED, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTricklePeer server;
        ASSERT_TRUE(server.Start(c.bytes, c.every, c.total));
        // Declared before the fetcher, so the limits hold for its whole life and end with this
        // case.
        const ScopedFetchLimits limits(c.limits);
        QTemporaryDir dir;
        CRecordingClient client;
        CHttpFetchWnd wnd(&client);
        const QString file = dir.filePath(QStringLiteral("body"));
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(wnd.Fetch("svc", server.Url(QStringLiteral("/slow")).toStdString(), file.toStdString(), 1, 1));
        ASSERT_TRUE(PumpUntil([&] { return !client.done.empty(); }, 20000));
        // The bounds lie a little under the limits to leave room for timer slack. A fetch that
        // failed for another reason, such as a refused connection, would end much sooner.
        EXPECT_GE(t.elapsed(), c.atLeastMs);
        // The status line arrived before the cut, so even a failed fetch reports 200; the file
        // status alone tells the two apart.
        EXPECT_EQ(client.done[0].m_nHttpStatus, 200);
        EXPECT_EQ(client.done[0].m_nFileStatus, c.fileStatus);
        if (c.fileStatus == HTTP_FILE_FETCHED) {
            EXPECT_EQ(QFileInfo(file).size(), c.total);
        }
    }
}

// /urlget from a server that trickles: the callback runs with the failure.
TEST(HttpFetchLimits, UrlGetOfATrickleCallsBackWithTheFailure)
{
    CTricklePeer server;
    // Two bytes a second without an end, again below the floor of 1024.
    ASSERT_TRUE(server.Start(2, 1.0));
    const ScopedFetchLimits limits("rate=1024,window=1");
    ScopedVeloraHome home;
    CFetchHost host;
    host.Define("/done", "%status = $httpstatus\r\n%file = $httpfilestatus", "svc");
    host.setting.WritableFiles = {QString(home.path() + QStringLiteral("/slow.txt")).toStdString()};
    EXPECT_EQ(host.Run("/urlget " + server.Url(QStringLiteral("/x")).toStdString() + " slow.txt 0 done", "svc"), SCRIPT_OK);
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%file", "svc") != "<unset>"; }, 20000));
    // Scripts see the file status as a number: 2 for this failure, 1 for the fetched file in the
    // test above.
    EXPECT_EQ(host.Var("%file", "svc"), "2");
    EXPECT_EQ(host.Var("%status", "svc"), "200");
}

TEST(HttpFetchShutdown, EndsWhileAServerNeverAnswers)
{
    // Accepts connections but never reads or writes, so the fetch stays waiting for an answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    CRecordingClient client;
    auto wnd = std::make_unique<CHttpFetchWnd>(&client);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/x";
    ASSERT_TRUE(wnd->Fetch("svc", url, dir.filePath(QStringLiteral("x")).toStdString(), 1, 1));
    // Makes sure that the fetch has really connected; destroying it earlier would test just a
    // request that had not started.
    ASSERT_TRUE(PumpUntil([&] { return silent.hasPendingConnections(); }));
    QElapsedTimer t;
    t.start();
    // The destructor has to end the running fetch by itself. It may not wait for the server, and
    // it must not call the client, whose list stays empty.
    wnd.reset();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(client.done.empty());
}

} // namespace
