// The script-set installer: which descriptions it takes and where their files would go, and
// whole installations from lighttpd with the dialogs answered by a recording stand-in.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/scriptfile.h"
#include "script/install/scriptinstallhost.h"
#include "script/install/scriptsetinstaller.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/peers/httppeer.h"
#include "tests/testutil.h"

namespace {

// Keeps only a reference to the host's vector, so the recorded percentages are still there after
// the installer has destroyed the progress object it owns. The vector must outlive this object.
class CRecordingProgress : public CScriptInstallProgress
{
public:
    explicit CRecordingProgress(std::vector<int>& values) : m_values(values) {}
    void Show(const std::string&) override {}
    void SetText(const std::string&) override {}
    void SetProgress(int percent) override { m_values.push_back(percent); }
    void Close() override {}

private:
    std::vector<int>& m_values;
};

// Answers every question with `ok`, or with `answers` in turn while they last.
class CRecordingInstallHost : public CScriptInstallHost
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskOkCancel(const std::string& text) override
    {
        questions.push_back(text);
        return ok;
    }
    bool ConfirmInstall(const CScriptSetTexts& t) override
    {
        shown.push_back(t);
        return confirm;
    }
    // Gives the same answer for every offered name. `out` gets exactly as many entries as `names`,
    // so a choice matches its script by index.
    void ChooseScripts(const std::string&, const CStringList& names, CStringList& out) override
    {
        offered.push_back(names);
        out.assign(names.size(), enable);
    }
    std::unique_ptr<CScriptInstallProgress> CreateProgress() override
    {
        return std::make_unique<CRecordingProgress>(progress);
    }
    void ConnectWithSetting(CSetting*) override { ++connects; }
    void OpenServerSettings() override { ++serverSettings; }

    bool ok = true, confirm = true;
    std::string enable = "1";
    std::vector<std::string> messages, questions;
    std::vector<CScriptSetTexts> shown;
    std::vector<CStringList> offered;
    std::vector<int> progress;
    int connects = 0, serverSettings = 0;
};

// The section line is put in front here and the body's line ends stay as given, so a case can mix
// CR LF and LF.
std::string Vsl(const std::string& body)
{
    return "[Service]\r\n" + body;
}

// Holds no UrlCount and ends in CR LF, so a case can append its count and entries directly. Of
// these keys, Name, Author and Mail are required: the cases further down leave out one at a time
// and expect a refusal.
const char kHead[] = "Name=Set\r\nAuthor=me\r\nMail=me@example.org\r\nVersion=1.0\r\nDate=today\r\nMessage=hello\r\n";

class InstallerTest : public ::testing::Test
{
protected:
    // Uses one path for every description, so each call replaces the text before it. The file is
    // opened without the Text flag, which keeps the line ends byte for byte, and it is closed on
    // return, before a caller hands the path to the installer.
    std::string WriteVsl(const std::string& text)
    {
        const std::string path = work.filePath(QStringLiteral("set.vsl")).toStdString();
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    std::string Data(const std::string& rel) const { return GetDataFolder() + "/" + rel; }
    // Every file below the test's folders, to see nothing was written where it should not be.
    QStringList AllFiles() const
    {
        QStringList files;
        for (const QString& root : {home.path(), work.path()}) {
            // Hidden files are included because the installer's temporary names contain
            // ".velora-install-", which may start with the dot. Symbolic links to folders are not
            // followed, so a link from one root into the other does not list files twice.
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        // Directory order is not fixed, so two listings can only be compared once sorted.
        files.sort();
        return files;
    }

    ScopedVeloraHome home;
    QTemporaryDir work;
    CRecordingInstallHost host;
    CSetting setting;
    // Declared last and so destroyed first, while the host and the setting it was given pointers
    // to still exist.
    CScriptSetInstaller installer;
};

// Reads each description directly for the verdict and the first target. The refused ones also go
// through Start, which must return 0, stay idle, show one message and leave the folders as they
// were.
TEST_F(InstallerTest, DescriptionsAndTheirTargets)
{
    const std::string url = "Url0=http://example.org/s/a.vsf\r\nName0=A\r\n";
    // The largest count that is accepted: entries 0 to 1023, with the first one's target being
    // "f0". The table holds the neighbours that are refused: 1025, 0, -1 and no count at all.
    std::string many = "UrlCount=1024\r\n";
    for (int i = 0; i < 1024; ++i)
        many += "Url" + std::to_string(i) + "=http://example.org/f" + std::to_string(i) + "\r\nName" + std::to_string(i) +
                "=n\r\n";
    // Needed by the case with Dir0=link. Its text looks like an ordinary subfolder, but it leads
    // through the link into another folder, so looking at the characters of the path alone would
    // not refuse it.
    QFile::link(work.path(), home.path() + QStringLiteral("/link"));
    struct Case
    {
        std::string body;
        const char* target; // below the data folder; null: the file is refused
    };
    // A target is the folder, with backslashes turned to slashes and letters made small, plus the
    // last part of the address: "Scripts\Sub" gives "scripts/sub/a.vsf". Query and fragment are
    // cut before that part is looked for, so "a.vsf?x=1/b#c" gives "a.vsf" and not "b", and a
    // closing slash is dropped, so "dir/" gives "dir". The name gscript.vsf is refused in the data
    // folder itself, in whatever case, but accepted in "sub".
    const Case cases[] = {
        {std::string(kHead) + "UrlCount=1\r\n" + url, "a.vsf"},
        {std::string(kHead) + "UrlCount=1\n" + "Url0=http://example.org/s/a.vsf\nName0=A\n", "a.vsf"},
        {std::string(kHead) + "UrlCount=1\r\nDir0=Scripts\\Sub\r\n" + url, "scripts/sub/a.vsf"},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/dir/\r\nName0=A\r\n", "dir"},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/a.vsf?x=1/b#c\r\nName0=A\r\n", "a.vsf"},
        {std::string(kHead) + "UrlCount=1\r\nDir0=sub\r\nUrl0=http://example.org/gscript.vsf\r\nName0=A\r\n",
         "sub/gscript.vsf"},
        {std::string(kHead) + many, "f0"},
        {std::string(kHead) + "UrlCount=0\r\n" + url, nullptr},
        {std::string(kHead) + url, nullptr},
        {std::string(kHead) + "UrlCount=1025\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=-1\r\n" + url, nullptr},
        {"Name=Set\r\nMail=m\r\nUrlCount=1\r\n" + url, nullptr},
        {"Name=Set\r\nAuthor=me\r\nUrlCount=1\r\n" + url, nullptr},
        {"Author=me\r\nMail=m\r\nUrlCount=1\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nName0=A\r\n", nullptr},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/a.vsf\r\n", nullptr},
        {std::string(kHead) + "UrlCount=2\r\n" + url + "Url1=no address\r\nName1=B\r\n", nullptr},
        {std::string(kHead) + "UrlCount=2\r\n" + url + "Name1=B\r\n", nullptr},
        // Folders and names that would leave the data folder or name the program's own files.
        {std::string(kHead) + "UrlCount=1\r\nDir0=c:\\x\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=c:x\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=..\\x\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=..\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=\\x\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=/etc/x\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=a\\..\\..\\b\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=a\\\\b\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=a\tb\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nDir0=link\r\n" + url, nullptr},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/x/..\r\nName0=A\r\n", nullptr},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/a\\..\\..\\b\r\nName0=A\r\n", nullptr},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/c:x\r\nName0=A\r\n", nullptr},
        {std::string(kHead) + "UrlCount=1\r\nUrl0=http://example.org/GScript.vsf\r\nName0=A\r\n", nullptr},
    };
    for (const Case& c : cases) {
        // Cut to 200 characters because the case with 1024 entries would otherwise put tens of
        // thousands into a failure message.
        SCOPED_TRACE(c.body.substr(0, 200));
        const std::string path = WriteVsl(Vsl(c.body));
        const int valid = installer.ReadDescriptionFile(path);
        EXPECT_EQ(valid, c.target ? 1 : 0);
        // One installer reads all the cases in turn, so its fields are looked at only after a read
        // that succeeded.
        if (c.target && valid) {
            EXPECT_EQ(installer.m_strFirstLocalFile, Data(c.target));
            EXPECT_EQ(installer.m_strName, "Set");
        }
        // A refused description starts nothing and writes nothing.
        if (!c.target) {
            host.messages.clear();
            // Taken after WriteVsl, so the description itself is in both listings. Names are
            // compared, not contents.
            const QStringList before = AllFiles();
            installer.SetHost(&host);
            EXPECT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 0);
            EXPECT_FALSE(installer.IsBusy());
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], FormatString(IDS_INVALID_VSL, {path}));
            EXPECT_EQ(AllFiles(), before);
        }
    }
    // The file was given CR LF line ends where it stands.
    const std::string lf = "[Service]\nName=Set\nAuthor=a\nMail=m\nUrlCount=1\nUrl0=http://e/a.vsf\nName0=A\n";
    EXPECT_EQ(installer.ReadDescriptionFile(WriteVsl(lf)), 1);
    QFile f(work.filePath(QStringLiteral("set.vsl")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read without the Text flag, so the CR bytes are part of the comparison.
    EXPECT_EQ(f.readAll().toStdString(),
              "[Service]\r\nName=Set\r\nAuthor=a\r\nMail=m\r\nUrlCount=1\r\nUrl0=http://e/a.vsf\r\nName0=A\r\n");
}

// The installer goes (with its setting) while one of its dialogs is open: the dialog's loop ends
// at once and nothing of the installer is touched afterwards.
TEST_F(InstallerTest, ADialogEndsWhenTheInstallerGoes)
{
    // Each override records its text as the base does and then runs `dialog`, which may spin a
    // nested event loop. The answers are all "go on", so an installer that used one after its own
    // destruction would carry on with freed members.
    struct CDialogHost : CRecordingInstallHost
    {
        std::function<void()> dialog;
        void ShowMessage(const std::string& text) override
        {
            CRecordingInstallHost::ShowMessage(text);
            dialog();
        }
        bool AskOkCancel(const std::string& text) override
        {
            CRecordingInstallHost::AskOkCancel(text);
            dialog();
            return true;
        }
        bool ConfirmInstall(const CScriptSetTexts& t) override
        {
            CRecordingInstallHost::ConfirmInstall(t);
            dialog();
            return true;
        }
    };
    struct Case
    {
        const char* what;
        std::string vsl;
    };
    const std::string file = "UrlCount=1\r\nUrl0=http://example.org/a.vsf\r\nName0=A\r\n";
    // The first two descriptions are valid, and only the second names a folder that has to be
    // made. The third lacks Author, Mail and the entries, so it leads to the refusal message.
    const Case cases[] = {
        {"the set's confirmation", Vsl(std::string(kHead) + file)},
        {"the folder question", Vsl(std::string(kHead) + file + "Dir0=NewFolder\r\n")},
        {"the message of a broken description", Vsl("Name=Set\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDialogHost dialogs;
        // Owned through a pointer so that it can be destroyed in the middle of its own Start call.
        // The host is declared before it and therefore outlives it.
        auto owned = std::make_unique<CScriptSetInstaller>();
        CLoopResult shown;
        int count = 0;
        // The last dialog of a case is the one in which the installer goes.
        dialogs.dialog = [&] {
            // The folder question comes second: the confirmation raises the count to 1, and 1 < 2
            // returns at once as a plain "yes". The next dialog makes it 2 and goes on to the
            // destruction. In the other cases the first dialog already does.
            if (++count < (QLatin1String(c.what) == QLatin1String("the folder question") ? 2 : 1))
                return;
            // Has to be armed before the wait, since it is the nested loop that delivers the
            // timer. The installer is thus destroyed while Start and the dialog are still on the
            // stack.
            QTimer::singleShot(1, [&] { owned.reset(); });
            shown = NestedLoop::WaitFor(20000);
        };
        owned->SetHost(&dialogs);
        // This pointer dangles once Start is back, so the checks below look only at `owned` and
        // `shown`.
        CScriptSetInstaller* running = owned.get();
        running->Start(WriteVsl(c.vsl), &setting, nullptr, 0, 0);
        EXPECT_EQ(owned, nullptr);
        EXPECT_TRUE(shown.cut);
        // Tests the one bit and lets `gone` carry others.
        EXPECT_EQ(shown.gone & kLoopSetting, unsigned(kLoopSetting));
    }
}

TEST(CompareNames, Codes)
{
    // Name and file belong together by index, and the second script has no name. Comparison
    // ignores case, so "ALPHA" with "/D/A.VSF" is the first entry. "beta" with "/d/a.vsf" hits two
    // different entries and counts as both taken. An empty name is reported as empty, not as a
    // match for the nameless entry.
    const CStringList names = {"alpha", "", "beta"};
    const CStringList files = {"/d/a.vsf", "/d/broken.vsf", "/d/b.vsf"};
    struct Case
    {
        const char* name;
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"ALPHA", "/D/A.VSF", NAMES_SAME_ENTRY}, {"gamma", "/d/a.vsf", NAMES_FILE_TAKEN},
        {"beta", "/d/c.vsf", NAMES_NAME_TAKEN},  {"beta", "/d/a.vsf", NAMES_BOTH_TAKEN},
        {"gamma", "/d/c.vsf", NAMES_NEW},        {"", "/d/c.vsf", NAMES_EMPTY},
        {"gamma", "", NAMES_EMPTY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareNames(names, files, c.name, c.file), c.code) << c.name << " " << c.file;
}

// A set whose file trickles in ends as a failed download: the user hears of it, and the setting
// takes its next installation instead of refusing it as busy.
TEST_F(InstallerTest, ATrickleEndsTheInstallationAsFailed)
{
    CTricklePeer slow;
    ASSERT_TRUE(slow.Start(1, 0.5));
    // Must be in place before Start, so that the fetch begins under these limits.
    const ScopedFetchLimits limits("rate=1024,window=1");
    installer.SetHost(&host);
    const std::string url = slow.Url(QStringLiteral("/a.vsf")).toStdString();
    const std::string path = WriteVsl(Vsl(std::string(kHead) + "UrlCount=1\r\nUrl0=" + url + "\r\nName0=SetA\r\n"));
    // A return of 1 says only that the description was accepted. How the installation ends shows
    // later, through IsBusy and the host, and needs the event loop to run.
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    EXPECT_TRUE(installer.IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return !installer.IsBusy(); }, 20000));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], FormatString(IDS_INSTALL_FAILED, {"Set"}));
    // Scripts are offered for choice only once all files have arrived, so a failed set never gets
    // that far.
    EXPECT_TRUE(host.offered.empty());
    EXPECT_FALSE(QFile::exists(SjisPathToQString(Data("a.vsf"))));

    host.messages.clear();
    // The same installer and setting again, straight after the failure: both must have been
    // released for this to return 1.
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    EXPECT_TRUE(installer.IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return !installer.IsBusy(); }, 20000));
    EXPECT_EQ(host.messages, std::vector<std::string>{FormatString(IDS_INSTALL_FAILED, {"Set"})});
}

// Installations from a real server.
class InstallFromServerTest : public InstallerTest
{
protected:
    void SetUp() override
    {
        REQUIRE_LIGHTTPD();
        // Written with bare LF so that the conversion of scripts to CR LF shows in the installed
        // file.
        ASSERT_TRUE(server.WriteDoc(QStringLiteral("a.vsf"), "/Service SetA\n{\n/Function\n{\n/hi\n{\n}\n}\n}\n"));
        // The explicit length is needed because the data has a NUL in the middle. The count is 10
        // bytes of lines, the NUL, "bin" and the literal's closing NUL, 15 in all.
        ASSERT_TRUE(server.WriteDoc(QStringLiteral("readme.txt"), QByteArray("line\nnext\n\0bin", 15)));
        // Path of a file that does not exist yet. slow.sh polls for it, and a test creates it with
        // WriteFile to let the script answer.
        const QString cgi = server.FilePath(QStringLiteral("release"));
        // Waits for the release file for at most 400 rounds of 0.05 s, about 20 s, so the script
        // ends even if a test never releases it. The query "404" turns the answer into a failure;
        // without it the body is delivered normally.
        ASSERT_TRUE(server.WriteDoc(QStringLiteral("slow.sh"),
                                    QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 400 ]; do sleep 0.05; "
                                                   "i=$((i+1)); done\n"
                                                   "[ \"$QUERY_STRING\" = 404 ] && printf 'Status: 404 Not Found\\r\\n'\n"
                                                   "printf 'Content-Type: text/plain\\r\\n\\r\\nslow'\n")
                                        .arg(cgi)
                                        .toUtf8()));
        // Scripts are run through /bin/sh by their extension, so slow.sh needs no execute
        // permission.
        ASSERT_TRUE(server.Start(QStringLiteral("server.modules += (\"mod_cgi\")\ncgi.assign = (\".sh\" => \"/bin/sh\")\n")))
            << server.Error().toStdString();
        installer.SetHost(&host);
    }
    std::string Url(const char* path) const { return server.Url(QString::fromLatin1(path)).toStdString(); }
    std::string Read(const std::string& path) const
    {
        QFile f(SjisPathToQString(path));
        // The marker for a file that cannot be opened keeps a missing file apart from an empty
        // one.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<none>";
    }
    // Files the installer left beside its targets.
    QStringList Leftovers() const
    {
        QStringList left;
        for (const QString& f : AllFiles())
            if (f.contains(QStringLiteral(".velora-install-")))
                left << f;
        return left;
    }
    // Runs the event loop until the installer is done. False means it was still busy at the limit,
    // so callers assert on it before looking at results.
    bool Idle() { return PumpUntil([&] { return !installer.IsBusy(); }, 20000); }

    CLighttpdPeer server;
};

TEST_F(InstallFromServerTest, InstallsIntoTheSetting)
{
    // The two lists run in parallel: entry n of one belongs to entry n of the other. An older
    // script is put in to see that it keeps its place and state.
    setting.ServiceFiles = {"/elsewhere/old.vsf"};
    setting.ActiveServices = {"on"};
    // Name1 is present but empty, which marks a file that is no script: it is fetched and stored
    // but not offered. Leaving the key out altogether would have the description refused.
    const std::string path = WriteVsl(Vsl(std::string(kHead) + "UrlCount=2\r\nDir0=Scripts\\Sub\r\nUrl0=" +
                                          Url("/a.vsf") + "\r\nName0=SetA\r\nUrl1=" + Url("/readme.txt") +
                                          "\r\nName1=\r\n"));
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(host.shown.size(), 1u);
    // Both files come from one server, which is listed once.
    EXPECT_EQ(host.shown[0].hosts, "127.0.0.1\r\n");
    EXPECT_EQ(host.shown[0].files, Data("scripts/sub/a.vsf") + "\r\n" + Data("readme.txt") + "\r\n");
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], FormatString(IDS_MAKE_FOLDER, {Data("scripts/sub")}));
    EXPECT_EQ(Read(Data("scripts/sub/a.vsf")), "/Service SetA\r\n{\r\n/Function\r\n{\r\n/hi\r\n{\r\n}\r\n}\r\n}\r\n");
    // Only the script had its line ends converted; this file must arrive byte for byte, NULs
    // included.
    EXPECT_EQ(Read(Data("readme.txt")), std::string("line\nnext\n\0bin", 15));
    ASSERT_EQ(host.offered.size(), 1u);
    EXPECT_EQ(host.offered[0], CStringList{"SetA"});
    // The new script goes in front of the older one, and ActiveServices grows with it so that the
    // indexes still match.
    EXPECT_EQ(setting.ServiceFiles, (CStringList{Data("scripts/sub/a.vsf"), "/elsewhere/old.vsf"}));
    EXPECT_EQ(setting.ActiveServices, (CStringList{"on", "on"}));
    EXPECT_EQ(host.progress.back(), 100);
    EXPECT_TRUE(Leftovers().isEmpty());
    // Neither counter can go below zero, so a sum of 0 means neither was called.
    EXPECT_EQ(host.connects + host.serverSettings, 0);

    // The same set again: this very script is installed over after the question, without a
    // question for its file; the other file is there and is asked about.
    host.questions.clear();
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[0], FormatString(IDS_REINSTALL, {"seta", Data("scripts/sub/a.vsf")}));
    EXPECT_EQ(host.questions[1], FormatString(IDS_HTTP_OVERWRITE, {"Set", Data("readme.txt")}));
    // Still two: installing over a script replaces its entry and adds no duplicate.
    EXPECT_EQ(setting.ServiceFiles.size(), 2u);
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(InstallFromServerTest, RefusalsEndBeforeAnythingIsFetched)
{
    // One file is a script the setting knows. The other only lies on disk, so it can trigger the
    // question about overwriting but no clash with the setting.
    ASSERT_TRUE(WriteTextFile(Data("taken.vsf"), "/Service Taken\r\n{\r\n}\r\n"));
    ASSERT_TRUE(WriteTextFile(Data("a.vsf"), "mine\r\n"));
    setting.ServiceFiles = {Data("taken.vsf")};
    setting.ActiveServices = {"on"};
    const std::string set = std::string(kHead) + "UrlCount=1\r\nUrl0=" + Url("/a.vsf") + "\r\nName0=";
    struct Case
    {
        std::string body;
        bool confirm, ok;
        UINT message; // 0: none
    };
    const Case cases[] = {
        {set + "SetA\r\n", false, true, 0},   // install dialog cancelled
        {set + "Taken\r\n", true, true, IDS_NAME_TAKEN}, // the name is another file's
        {set + "SetA\r\n", true, false, 0},   // the existing a.vsf is not to be replaced
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.confirm = c.confirm;
        host.ok = c.ok;
        // Returns 1 because the description is valid, unlike the 0 for a broken one. All three
        // cases end inside the dialogs, so the installer is idle right away, without the event
        // loop running.
        ASSERT_EQ(installer.Start(WriteVsl(Vsl(c.body)), &setting, nullptr, 0, 0), 1);
        EXPECT_FALSE(installer.IsBusy());
        EXPECT_EQ(host.messages.size(), c.message ? 1u : 0u);
        if (c.message && !host.messages.empty()) {
            // The name is reported in small letters, although the description says "Taken".
            EXPECT_EQ(host.messages[0], FormatString(c.message, {"taken"}));
        }
        EXPECT_EQ(Read(Data("a.vsf")), "mine\r\n");
        EXPECT_TRUE(host.offered.empty());
        EXPECT_TRUE(Leftovers().isEmpty());
    }
    EXPECT_EQ(setting.ServiceFiles, CStringList{Data("taken.vsf")});
}

TEST_F(InstallFromServerTest, AFailedSecondFileLeavesTheFirstAndTellsTheUser)
{
    // The second file waits for the release, which fixes the order: the first is in place before
    // the second can fail.
    const std::string path = WriteVsl(Vsl(std::string(kHead) + "UrlCount=2\r\nUrl0=" + Url("/a.vsf") +
                                          "\r\nName0=SetA\r\nUrl1=" + Url("/slow.sh?404") + "\r\nName1=\r\n"));
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    // The second answers 404 once the first is in place.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(SjisPathToQString(Data("a.vsf"))); }, 20000));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("release"), "go"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Read(Data("a.vsf")), "/Service SetA\r\n{\r\n/Function\r\n{\r\n/hi\r\n{\r\n}\r\n}\r\n}\r\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], FormatString(IDS_INSTALL_FAILED, {"Set"}));
    EXPECT_TRUE(host.offered.empty());
    // The script file stays on disk, yet the setting is not told of it, since the set as a whole
    // failed.
    EXPECT_TRUE(setting.ServiceFiles.empty());
    EXPECT_FALSE(QFile::exists(SjisPathToQString(Data("slow.sh"))));
    // Polled instead of checked once, as temporary files may go a little after the installer has
    // become idle.
    EXPECT_TRUE(PumpUntil([&] { return Leftovers().isEmpty(); }));
}

TEST_F(InstallFromServerTest, AFetchStillRunningAtTheFailureLeavesNothingBehind)
{
    // The second address does not exist on the server and fails at once, while the first is still
    // held back. With no "404" query the first would succeed, so this covers a fetch that
    // completes after its installation was given up.
    const std::string path = WriteVsl(Vsl(std::string(kHead) + "UrlCount=2\r\nUrl0=" + Url("/slow.sh") +
                                          "\r\nName0=Slow\r\nUrl1=" + Url("/missing.txt") + "\r\nName1=\r\n"));
    ASSERT_EQ(installer.Start(path, &setting, nullptr, 0, 0), 1);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Leftovers().size(), 1); // the slow one is still being written
    // Lets the pending fetch finish. Its temporary file must then be removed and not moved to the
    // target.
    ASSERT_TRUE(server.WriteFile(QStringLiteral("release"), "go"));
    EXPECT_TRUE(PumpUntil([&] { return Leftovers().isEmpty(); }, 20000));
    EXPECT_FALSE(QFile::exists(SjisPathToQString(Data("slow.sh"))));
}

TEST_F(InstallFromServerTest, WithADocumentTheChosenScriptsAreEnabled)
{
    CTestFrame frame;
    // Document and installer must share one setting, because the checks compare the document's
    // state with the setting's lists.
    frame.setting = &setting;
    CVeloraDoc doc(&frame);
    doc.OnNewDocument();
    const std::string path =
        WriteVsl(Vsl(std::string(kHead) + "UrlCount=1\r\nUrl0=" + Url("/a.vsf") + "\r\nName0=SetA\r\n"));
    ASSERT_EQ(installer.Start(path, &setting, &doc, 0, 0), 1);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(doc.IsScriptEnabled("SetA"));
    EXPECT_EQ(setting.ActiveServices, CStringList{"on"});

    // Installed again, the old script is switched off first; not chosen, it stays off.
    host.enable = "0";
    ASSERT_EQ(installer.Start(path, &setting, &doc, 0, 0), 1);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(doc.IsScriptEnabled("SetA"));
    // The entry survives being switched off: the script stays registered once, and only its state
    // in ActiveServices changes.
    EXPECT_EQ(setting.ServiceFiles, CStringList{Data("a.vsf")});
    EXPECT_EQ(setting.ActiveServices, CStringList{"off"});
}

} // namespace
