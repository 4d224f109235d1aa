// The setting list as start-up and the frames open it.
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Runs the setting list on a test application, first through a frame's command and then directly.
// A watcher's function works in the dialog while it is up: one test gives the command again and
// expects a third row in the same dialog, the other presses Connect on row 1 and expects its index
// back.
TEST(SettingListDlg, ListsTheSettingsAndAnOpenListIsRefilledNotReopened)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("alpha", false);
    app.AddSetting("beta", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QStringList first, again;
    int nested = 0;
    CDialogWatcher<CSettingListDlg> watcher([&](CSettingListDlg* d) {
        for (int i = 0; i < d->m_pList->count(); ++i)
            first << d->m_pList->item(i)->text();
        // The command again while the list is up: the same dialog, refilled.
        auto* s = new CSetting;
        s->Name = "gamma";
        // The list owns the setting once Add succeeds; a refused one is still the test's to
        // delete.
        if (!app.m_settingList.Add(s))
            delete s;
        app.OnServerSelect();
        ++nested;
        for (int i = 0; i < d->m_pList->count(); ++i)
            again << d->m_pList->item(i)->text();
        d->reject();
    });
    app.m_frameList.front()->PostMessage(WM_COMMAND, ID_SERVER_SELECT);
    // The open flag is also 0 before the posted command is handled, so the wait needs nested as
    // well.
    ASSERT_TRUE(PumpUntil([&] { return nested == 1 && app.m_bSettingListOpen == 0; }));
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(first, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(again, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_EQ(app.m_frameList.size(), 1u);
}

TEST(SettingListDlg, ReturnsTheChosenIndex)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("alpha", false);
    app.AddSetting("beta", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CSettingListDlg dlg(&app.m_settingList, &app.m_bSettingListOpen);
    CDialogWatcher<CSettingListDlg> pick([](CSettingListDlg* d) {
        d->m_pList->setCurrentRow(1);
        d->m_pConnect->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nSelected, 1);
    // The flag is still set after DoModal has returned, while dlg itself exists.
    EXPECT_EQ(app.m_bSettingListOpen, 1);
}

} // namespace
