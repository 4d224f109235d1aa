// The enable dialog driven as a person would, alone and at the end of an installation from
// lighttpd through the installer's real windows.
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/userdirs.h"
#include "script/install/scriptsetinstaller.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/httppeer.h"
#include "tests/testutil.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/scriptenabledlg.h"
#include "ui/script/scriptinstallui.h"

namespace {

// Works the enable dialog through its widgets and checks which scripts come out switched on, first
// alone and then as the last step of an installation. Widgets are found by object name, which is
// the control's id in decimal, and neither helper tests for null, so the id and row must exist.
// Watchers act from inside the dialog's modal loop, so they have to be in place before DoModal or
// the installer's Start. Results are read after the loop has ended.
QPushButton* Button(QWidget* d, int id)
{
    return d->findChild<QPushButton*>(QString::number(id));
}

// Sets the mark directly instead of clicking, so neither focus nor the item's position matters.
void Check(QWidget* d, int row)
{
    d->findChild<QListWidget*>(QString::number(CScriptEnableDlg::IDC_LIST))->item(row)->setCheckState(Qt::Checked);
}

TEST(ScriptEnableDlg, OnlyOkEnablesWhatIsChecked)
{
    struct Case
    {
        const char* what;
        std::function<void(CScriptEnableDlg*)> act;
        int result;
        // Expected flags in the order the scripts were given: {"0", "1"} means One stays off and
        // Two is enabled.
        CStringList flags;
    };
    const Case cases[] = {
        {"Escape", [](CScriptEnableDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL, {"0", "0"}},
        {"close box", [](CScriptEnableDlg* d) { d->close(); }, IDCANCEL, {"0", "0"}},
        {"second checked, OK",
         [](CScriptEnableDlg* d) {
             Check(d, 1);
             // Id 1 is the OK button, which makes DoModal return IDOK.
             Button(d, 1)->click();
         },
         IDOK,
         {"0", "1"}},
        {"all, then Escape",
         [](CScriptEnableDlg* d) {
             Button(d, CScriptEnableDlg::IDC_ENABLE_ALL)->click();
             // Enabling all must leave the dialog open, otherwise the Escape that follows would
             // test nothing.
             EXPECT_TRUE(d->isVisible());
             QTest::keyClick(d, Qt::Key_Escape);
         },
         IDCANCEL,
         {"0", "0"}},
        {"all, then OK",
         [](CScriptEnableDlg* d) {
             Button(d, CScriptEnableDlg::IDC_ENABLE_ALL)->click();
             auto* list = d->findChild<QListWidget*>(QString::number(CScriptEnableDlg::IDC_LIST));
             EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
             EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
             Button(d, 1)->click();
         },
         IDOK,
         {"1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so marks from the case before cannot carry over.
        CScriptEnableDlg dlg;
        dlg.SetScripts("pick", {"One", "Two"});
        QStringList shown;
        CDialogWatcher<CScriptEnableDlg> watcher([&](CScriptEnableDlg* d) {
            auto* list = d->findChild<QListWidget*>(QString::number(CScriptEnableDlg::IDC_LIST));
            // Recorded before act runs, so it shows the starting state: "One-" is an unchecked
            // row, and "One+" would be a checked one.
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
            c.act(d);
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(shown, (QStringList{"One-", "Two-"}));
        CStringList names, flags;
        // The names come back after a cancel as well; what Escape drops is the marks, so "all,
        // then Escape" still gives 0 and 0.
        dlg.GetScripts(names, flags);
        EXPECT_EQ(names, (CStringList{"One", "Two"}));
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(ScriptEnableDlg, EscapeAfterAnInstallationEnablesNone)
{
    REQUIRE_LIGHTTPD();
    ScopedVeloraHome home;
    CLighttpdPeer server;
    ASSERT_TRUE(server.WriteDoc(QStringLiteral("a.vsf"), "/Service SetA\r\n{\r\n}\r\n"));
    ASSERT_TRUE(server.WriteDoc(QStringLiteral("b.vsf"), "/Service SetB\r\n{\r\n}\r\n"));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const QString vsl = home.path() + QStringLiteral("/set.vsl");
    QFile f(vsl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Service]\r\nName=Set\r\nAuthor=me\r\nMail=m\r\nUrlCount=2\r\n"
                           "Url0=%1\r\nName0=SetA\r\nUrl1=%2\r\nName1=SetB\r\n")
                .arg(server.Url(QStringLiteral("/a.vsf")), server.Url(QStringLiteral("/b.vsf")))
                .toUtf8());
    // Closing flushes the buffered text, so the installer finds the complete list when it opens
    // the file by path.
    f.close();

    CScriptInstallUi ui;
    CSetting setting;
    CScriptSetInstaller& installer = CScriptSetInstaller::Of(setting);
    // The host must be set before Start. It is declared ahead of setting and so outlives it.
    installer.SetHost(&ui);
    QString hosts;
    CDialogWatcher<CScriptInstallDlg> install([&](CScriptInstallDlg* d) {
        hosts = d->findChild<QPlainTextEdit*>(QString::number(CScriptInstallDlg::IDC_HOSTS))->toPlainText();
        Button(d, 1)->click();
    });
    QStringList offered;
    CDialogWatcher<CScriptEnableDlg> enable([&](CScriptEnableDlg* d) {
        auto* list = d->findChild<QListWidget*>(QString::number(CScriptEnableDlg::IDC_LIST));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // The row is checked first so that the later "off" shows Escape discarding a real choice,
        // not an untouched list.
        Check(d, 0);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_EQ(installer.Start(vsl.toStdString(), &setting, nullptr, 0, 0), 1);
    // Start returns while the installation is still going on; the downloads and both dialogs need
    // the event loop to run.
    ASSERT_TRUE(PumpUntil([&] { return !installer.IsBusy(); }, 20000));
    // Both scripts come from the same host, which is listed once.
    EXPECT_EQ(hosts, QStringLiteral("127.0.0.1\n"));
    EXPECT_EQ(offered, (QStringList{"SetA", "SetB"}));
    const std::string data = GetDataFolder();
    // The later download stands first, the reverse of the order offered, and ActiveServices below
    // runs parallel to this list.
    EXPECT_EQ(setting.ServiceFiles, (CStringList{data + "/b.vsf", data + "/a.vsf"}));
    EXPECT_EQ(setting.ActiveServices, (CStringList{"off", "off"}));
}

} // namespace
