// The frame's script-install command: the chosen set is fetched from lighttpd into the frame's
// setting and document, and the scripts chosen in the enable dialog run.
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "document/veloradoc.h"
#include "platform/userdirs.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/httppeer.h"
#include "tests/testutil.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/scriptenabledlg.h"
#include "ui/frame/veloraview.h"

namespace {

// Serves one script file over HTTP and writes a set file that names its address. The install
// command then runs through its file, install and enable dialogs, answered by watchers that have
// to exist before the command opens them. Afterwards the document has to run the service, and the
// setting has to hold the file's path in the data folder, its "on" state and the changed mark.
TEST(ScriptInstallCommand, InstallsIntoTheFramesDocument)
{
    REQUIRE_LIGHTTPD();
    ScopedVeloraHome home;
    CLighttpdPeer server;
    ASSERT_TRUE(server.WriteDoc(QStringLiteral("a.vsf"), "/Service SetA\r\n{\r\n/Function\r\n{\r\n}\r\n}\r\n"));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const QString vsl = home.path() + QStringLiteral("/set.vsl");
    QFile f(vsl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Service]\r\nName=Set\r\nAuthor=me\r\nMail=m\r\nUrlCount=1\r\nUrl0=%1\r\nName0=SetA\r\n")
                .arg(server.Url(QStringLiteral("/a.vsf")))
                .toUtf8());
    // Closing flushes the buffered text, so the dialog's reader finds the complete set file on
    // disk.
    f.close();

    CTestApp app;
    CSetting* setting = app.AddSetting("net", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* frame = app.GetCurrentFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->m_pSetting, setting);
    CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
        d->selectFile(vsl);
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    CDialogWatcher<CScriptInstallDlg> install(
        [](CScriptInstallDlg* d) { d->findChild<QPushButton*>(QStringLiteral("1"))->click(); });
    CDialogWatcher<CScriptEnableDlg> enable([](CScriptEnableDlg* d) {
        d->findChild<QPushButton*>(QString::number(CScriptEnableDlg::IDC_ENABLE_ALL))->click();
        d->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    // A message box would be an error here. Its text is kept and the box is answered, so it fails
    // the check below and does not block the test.
    QStringList messages;
    CDialogWatcher<QMessageBox> boxes([&](QMessageBox* b) {
        messages << b->text();
        b->button(QMessageBox::Ok)->click();
    });
    frame->OnCommand(ID_INSTALL_SCRIPT);
    CVeloraDoc* doc = frame->GetActiveDocument();
    EXPECT_TRUE(PumpUntil([&] { return doc->IsScriptEnabled("SetA"); }, 20000));
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(install.Count(), 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(setting->ServiceFiles, CStringList{GetDataFolder() + "/a.vsf"});
    EXPECT_EQ(setting->ActiveServices, CStringList{"on"});
    EXPECT_EQ(setting->Changed, 1);
}

} // namespace
