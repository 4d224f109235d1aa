// The About box and the file associations.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/aboutdlg.h"
#include "settings/registry/registrykey.h"
#include "app/veloraapp.h"
#include "res/version.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"

namespace {

// Drives the About box and the file-association command through a CTestApp and checks what they
// leave behind. The association cases run in a fixture that points XDG_DATA_HOME and PATH at
// temporary folders before the command runs, so the MIME package, the desktop entries and the
// cache tools' arguments can be read back from there. Registry values are read through
// HKEY_CLASSES_ROOT. A dialog watcher has to exist before OnCommand, because it answers the box
// while that call is still waiting. The last case skips the application and calls
// WriteFileAssociations directly with awkward paths.
TEST(AboutBox, ShowsTheVersionLine)
{
    ScopedVeloraHome home;
    CTestApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QString caption, line;
    // The texts are copied out before OK is clicked, as the dialog may be gone once OnCommand
    // returns.
    CDialogWatcher<CAboutDlg> watcher([&](CAboutDlg* d) {
        caption = d->windowTitle();
        line = d->findChild<QLabel*>(QStringLiteral("1122"))->text();
        ClickButton(d, QStringLiteral("OK"));
    });
    app.OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(caption, QString::fromUtf8("バージョン情報(VELORA)"));
    EXPECT_EQ(line, QStringLiteral("VELORA Version %1R").arg(QLatin1String(VELORA_VERSION)));
}

class FileAssociationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. TearDown relies on that difference to put back the exact earlier state.
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // The desktop's cache tools run detached: stand-ins that only record their folder, so
        // nothing writes into the data folder after the test removed it.
        m_oldPath = qgetenv("PATH");
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            QFile f(bin.filePath(QLatin1String(tool)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const QByteArray out = bin.filePath(QLatin1String(tool) + QStringLiteral(".args")).toUtf8();
            // The script writes its arguments one per line to a .tmp file and then renames it.
            // ToolArgs polls for the final name, so it sees either no file or a whole one, never a
            // half-written list.
            f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toUtf8() + ":" + m_oldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        // This runs before the fixture's members are destroyed, so the environment stops naming
        // the temporary folders before they are removed.
        if (m_oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    QByteArray Read(const QString& rel)
    {
        QFile f(data.path() + QLatin1Char('/') + rel);
        // A missing file reads as empty, so a contains() check on it fails as an ordinary
        // expectation.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::string ClassValue(const std::string& key)
    {
        CRegistryKey k(HKEY_CLASSES_ROOT, key, KEY_READ);
        std::string v;
        // The default marks an absent key or value, so a refused association can be told from one
        // that stored an empty text.
        k.QueryString("", v, "<missing>");
        return v;
    }
    // The folder a cache tool was started on; empty until it ran.
    QByteArray ToolArgs(const char* tool)
    {
        QFile f(bin.filePath(QLatin1String(tool) + QStringLiteral(".args")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    ScopedVeloraHome home;
    QTemporaryDir data;
    QTemporaryDir bin;
    QByteArray m_oldData;
    QByteArray m_oldPath;
};

TEST_F(FileAssociationTest, WritesNothingUnlessTheUserAgrees)
{
    CTestApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QString question;
    CDialogWatcher<QMessageBox> no([&](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    app.OnCommand(ID_FILE_ASSOCIATE);
    EXPECT_EQ(no.Count(), 1);
    EXPECT_TRUE(question.startsWith(QString::fromUtf8(".velと.vslをVELORAに関連付けておくと")));
    // The data folder itself has to stay empty: even a created subfolder such as mime would fail
    // here.
    EXPECT_TRUE(QDir(data.path()).isEmpty());
    EXPECT_EQ(ClassValue(".vel"), "<missing>");
}

TEST_F(FileAssociationTest, AgreedAssociationsReachTheDesktopAndTheRegistry)
{
    CTestApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CDialogWatcher<QMessageBox> yes([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    app.OnCommand(ID_FILE_ASSOCIATE);
    ASSERT_EQ(yes.Count(), 1);
    const QByteArray mime = Read(QStringLiteral("mime/packages/velora.xml"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.vel\"/>"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.vsl\"/>"));
    const QByteArray vel = Read(QStringLiteral("applications/velora-velfile.desktop"));
    // %f is the desktop entry's placeholder for one file; the registry command checked below
    // carries the Windows form, %1, after the same -nowizard.
    EXPECT_TRUE(vel.contains(" -nowizard %f\n")) << vel.toStdString();
    EXPECT_TRUE(vel.contains("MimeType=application/x-velora-preference;"));
    EXPECT_TRUE(Read(QStringLiteral("applications/velora-vslfile.desktop")).contains("MimeType=application/x-velora-script-list;"));

    EXPECT_EQ(ClassValue(".vsl"), "vslfile");
    EXPECT_EQ(ClassValue(".vel"), "velfile");
    EXPECT_EQ(ClassValue("velfile"), "VELORA Preference");
    EXPECT_EQ(ClassValue("vslfile\\Shell\\open\\ddeexec\\Topic"), "SCRIPTEXEC_OPENVSL");
    EXPECT_EQ(ClassValue("velfile\\Shell\\open\\ddeexec\\Application"), "velora");
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    EXPECT_EQ(ClassValue("velfile\\Shell\\open\\command"), "\"" + program + "\" -nowizard %1");
    EXPECT_EQ(ClassValue("vslfile\\DefaultIcon"), program + ",5");
    // The tools run detached and may finish after OnCommand returns, so their records are awaited
    // before the folders in them are compared.
    EXPECT_TRUE(PumpUntil([&] { return !ToolArgs("update-mime-database").isEmpty(); }));
    EXPECT_TRUE(PumpUntil([&] { return !ToolArgs("update-desktop-database").isEmpty(); }));
    EXPECT_EQ(ToolArgs("update-mime-database"), data.path().toUtf8() + "/mime");
    EXPECT_EQ(ToolArgs("update-desktop-database"), data.path().toUtf8() + "/applications");
}

TEST_F(FileAssociationTest, ProgramPathIsQuotedForTheDesktopEntry)
{
    ASSERT_TRUE(WriteFileAssociations("/opt/my \"odd\" $dir\\100%/velora"));
    const QByteArray vsl = Read(QStringLiteral("applications/velora-vslfile.desktop"));
    // Two layers of escaping meet here. Inside the quoted argument a quote, a dollar sign and a
    // backslash each take a backslash, and the entry's string syntax then doubles every backslash.
    // In the file a quote thus has two backslashes before it, and the single backslash of the path
    // becomes four. The percent sign is doubled so that it does not start a field code.
    EXPECT_TRUE(vsl.contains("Exec=\"/opt/my \\\\\"odd\\\\\" \\\\$dir\\\\\\\\100%%/velora\" %f\n")) << vsl.toStdString();
    // A line break in the path would end the Exec value and start a second key line, so the call
    // has to refuse it.
    EXPECT_FALSE(WriteFileAssociations("/opt/bad\nExec=rm"));
    // Waits for the detached tool started by the first call, so that it has written its record
    // before the temporary folders go.
    EXPECT_TRUE(PumpUntil([&] { return !ToolArgs("update-desktop-database").isEmpty(); }));
}

} // namespace
