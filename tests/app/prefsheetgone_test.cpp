// The frame's preference sheets and the application's boxes when what they were opened for goes
// while they are up: the frame's setting is deleted (the setting list, opened again by another
// program, deletes it), the frame closes, or the program ends. The dialog ends, nothing is stored
// into what is gone, and the program goes on.
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/aboutdlg.h"
#include "app/veloraapp.h"
#include "platform/nestedloop.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/sheet/propertysheet.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/frame/veloraview.h"

namespace {

class PrefSheetGone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.AddSetting("abc", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        ASSERT_EQ(app.m_frameList.size(), 1u);
        frame = app.m_frameList.front();
        watchdog.Arm();
    }
    void TearDown() override { EXPECT_FALSE(watchdog.Fired()) << "a dialog was not ended"; }

    // A setting of the list that the frame uses, unchanged so far.
    CSetting* UseVictim(const std::string& name)
    {
        CSetting* s = app.AddLiveSetting(name);
        if (s) {
            frame->SetSetting(s);
            s->Changed = 0;
        }
        return s;
    }
    // Whether the registry has the setting: a store is followed by a save of what changed.
    static bool Saved(const std::string& name)
    {
        CSettingList list;
        list.Load();
        return list.FindByName(name) != nullptr;
    }

    ScopedVeloraHome home;
    CTestApp app;
    QPointer<CVeloraView> frame;
    CLoopWatchdog watchdog;
};

TEST_F(PrefSheetGone, AFramesSheetEndsWhenItsSettingIsDeletedOrTheProgramEnds)
{
    struct Case
    {
        UINT command;
        const char* dialog;  // the class of the sheet's window
        bool marksStore;     // a store leaves the setting changed or saved
    };
    const Case cases[] = {
        {ID_GENERAL_SETTINGS, "CPrefGeneralPropSheet", true},
        {ID_POPUP_SETTINGS, "CPrefPopupPropSheet", true},
        {ID_EVENT_SWITCH_SETTINGS, "CPrefEventSwitchPropSheet", true},
        {ID_DISPLAY_SETTINGS, "CPrefDisplayPropSheet", true},
        {ID_ADVANCED_SETTINGS, "CPrefDetailPropSheet", true},
        {ID_SCRIPT_DETAIL_SETTINGS, "CPrefScriptDetailPropSheet", false},
        {ID_IRC_SETTINGS, "CIrcSettingDlg", true},
        {ID_IGNORE_LIST, "CIgnoreListDlg", true},
    };
    enum class EGoes { Setting, SettingThenOK, ProgramThenOK };
    CSetting* def = app.m_settingList.DefaultSetting;
    int n = 0;
    for (const Case& c : cases) {
        for (const EGoes goes : {EGoes::Setting, EGoes::SettingThenOK, EGoes::ProgramThenOK}) {
            SCOPED_TRACE(testing::Message() << c.dialog << ", case " << static_cast<int>(goes));
            watchdog.Arm();
            const std::string name = "victim" + std::to_string(++n);
            CSetting* victim = UseVictim(name);
            ASSERT_TRUE(victim);
            victim->IgnoreMasks = {"kept!*@*"};
            def->Changed = 0;
            const CStringList defaultMasks = def->IgnoreMasks;
            int seen = 0;
            CDialogWatcher<QDialog> sheet([&](QDialog* d) {
                if (qstrcmp(d->metaObject()->className(), c.dialog) != 0)
                    return;
                ++seen;
                if (auto* ignore = qobject_cast<CIgnoreListDlg*>(d))
                    ignore->m_list = {"stored!*@*"};
                if (goes == EGoes::ProgramThenOK) {
                    NestedLoop::EndAll();
                } else {
                    app.DeleteSetting(victim);
                }
                if (goes != EGoes::Setting)
                    d->accept();
            });
            frame->OnCommand(c.command);
            NestedLoop::ResetEnding();
            EXPECT_EQ(seen, 1);
            ASSERT_TRUE(frame);
            // Nothing went into the default setting the frame took meanwhile.
            EXPECT_EQ(def->Changed, 0);
            EXPECT_EQ(def->IgnoreMasks, defaultMasks);
            if (goes == EGoes::ProgramThenOK) {
                ASSERT_EQ(frame->m_pSetting, victim);
                if (c.marksStore) {
                    EXPECT_EQ(victim->Changed, 0);
                    EXPECT_FALSE(Saved(name));
                }
                EXPECT_EQ(victim->IgnoreMasks, CStringList{"kept!*@*"});
                app.DeleteSetting(victim);
            } else {
                EXPECT_EQ(frame->m_pSetting, def);
                EXPECT_FALSE(app.m_settingList.FindByName(name));
            }
        }
    }
    // The program goes on: a sheet still stores what it is given.
    CSetting* kept = UseVictim("kept");
    ASSERT_TRUE(kept);
    CDialogWatcher<CIgnoreListDlg> ok([](CIgnoreListDlg* d) {
        d->m_list = {"stored!*@*"};
        d->accept();
    });
    frame->OnCommand(ID_IGNORE_LIST);
    EXPECT_EQ(kept->IgnoreMasks, CStringList{"stored!*@*"});
    EXPECT_TRUE(Saved("kept"));
}

// Another program opens the setting list over a frame's sheet, and the user deletes the frame's
// setting there: the sheet and the list end, the frame goes on with the default setting.
TEST_F(PrefSheetGone, TheSettingListOpenedOverASheetDeletesItsSetting)
{
    CSetting* victim = UseVictim("victim");
    ASSERT_TRUE(victim);
    const int row = app.m_settingList.IndexOf(victim);
    bool listEnded = false;
    int asked = 0;
    CDialogWatcher<CPropertySheet> sheet([&](CPropertySheet* s) {
        if (qstrcmp(s->metaObject()->className(), "CPrefGeneralPropSheet") != 0)
            return;
        frame->PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
    });
    CDialogWatcher<QMessageBox> question([&](QMessageBox* box) {
        ++asked;
        box->button(QMessageBox::Yes)->click();
    });
    CDialogWatcher<CSettingListDlg> list([&](CSettingListDlg* d) {
        d->m_pList->setCurrentRow(row);
        FindControl<QPushButton>(d, CSettingListDlg::IDC_DELETE)->click();
        listEnded = PumpUntil([d] { return !d->isVisible(); });
        if (d->isVisible())
            d->reject();
    });
    // Returns once the sheet ended.
    frame->OnCommand(ID_GENERAL_SETTINGS);
    EXPECT_EQ(sheet.Count(), 1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(listEnded);
    EXPECT_EQ(app.m_bSettingListOpen, 0);
    EXPECT_FALSE(app.m_settingList.FindByName("victim"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->m_pSetting, app.m_settingList.DefaultSetting);

    // The list opens again and shows what is left.
    QStringList rows;
    CDialogWatcher<CSettingListDlg> again([&](CSettingListDlg* d) {
        for (int i = 0; i < d->m_pList->count(); ++i)
            rows << d->m_pList->item(i)->text();
        d->reject();
    });
    app.OnServerSelect();
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(rows, QStringList{QStringLiteral("abc")});
}

// A box or editor over the frame ends when the frame closes under it.
TEST_F(PrefSheetGone, ADialogOverAClosingFrameEnds)
{
    QTemporaryDir data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    struct Case
    {
        const char* what;
        std::function<void(CTestApp&, CVeloraView*)> open;
    };
    const Case cases[] = {
        {"about", [](CTestApp& a, CVeloraView*) { a.OnCommand(ID_APP_ABOUT); }},
        {"associate", [](CTestApp& a, CVeloraView*) { a.OnCommand(ID_FILE_ASSOCIATE); }},
        {"ignore list", [](CTestApp&, CVeloraView* f) { f->OnCommand(ID_IGNORE_LIST); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watchdog.Arm();
        if (!frame) {
            ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(0)));
            frame = app.m_frameList.front();
        }
        int seen = 0;
        CDialogWatcher<QDialog> dialog([&](QDialog* d) {
            if (!qobject_cast<CAboutDlg*>(d) && !qobject_cast<QMessageBox*>(d) && !qobject_cast<CIgnoreListDlg*>(d))
                return;
            ++seen;
            frame->close();
        });
        c.open(app, frame);
        EXPECT_EQ(seen, 1);
        EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    }
    // Nothing was associated without a yes.
    EXPECT_TRUE(QDir(data.path()).isEmpty());
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

} // namespace
