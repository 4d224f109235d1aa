// The setting list and its editors when the setting they edit is deleted while one of their
// dialogs is up (the list opened again by another program deletes it), or the program ends:
// the dialogs end, nothing is stored into what is gone, and the list goes on with what is left.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/nestedloop.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/pages/preftree.h"
#include "prefs/sheet/propertysheet.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/prefs/prefstestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// What happens while the dialog under test is up.
enum class EGoes {
    Setting,         // the setting is deleted; the dialog is left alone
    SettingThenOK,   // the setting is deleted and OK pressed in the same turn, before the cut
    ProgramThenOK,   // the program ends (every loop is cut), and OK comes after
};

const char* Name(EGoes g)
{
    switch (g) {
    case EGoes::Setting:
        return "setting";
    case EGoes::SettingThenOK:
        return "setting, then OK";
    case EGoes::ProgramThenOK:
        return "program ends, then OK";
    }
    return "";
}

constexpr EGoes kAllGoes[] = {EGoes::Setting, EGoes::SettingThenOK, EGoes::ProgramThenOK};

class SettingGone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.AddSetting("abc", false);
        app.AddSetting("other", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        dlg = std::make_unique<CSettingListDlg>(&app.m_settingList, &app.m_bSettingListOpen);
        dlg->m_pFrameHost = &app;
        dlg->m_pMessages = &sink;
        watchdog.Arm();
    }
    void TearDown() override { EXPECT_FALSE(watchdog.Fired()) << "a dialog was not ended"; }

    void Delete(CSetting* s) { app.DeleteSetting(s); }
    void Strike(EGoes goes, CSetting* s, QDialog* d)
    {
        if (goes == EGoes::ProgramThenOK)
            NestedLoop::EndAll();
        else
            Delete(s);
        if (goes != EGoes::Setting)
            d->accept();
    }
    std::vector<std::string> Names() const { return app.SettingNames(); }
    QStringList Rows() const { return RowTexts(dlg->m_pList); }
    // The list runs; act works in it while it is up, then it is closed unless it ended.
    int RunList(const std::function<void(CSettingListDlg*)>& act)
    {
        CDialogWatcher<CSettingListDlg> w([&](CSettingListDlg* d) {
            act(d);
            if (d->isVisible())
                FindControl<QPushButton>(d, IDCANCEL)->click();
        });
        return dlg->DoModal();
    }
    static bool IsModifySheet(const CPropertySheet* s) { return s->metaObject() == &CPropertySheet::staticMetaObject; }

    ScopedVeloraHome home;
    CTestApp app;
    CRecordingSink sink;
    std::unique_ptr<CSettingListDlg> dlg;
    CLoopWatchdog watchdog;
};

// Each editor of the Modify sheet's settings tree, by its tree entry.
TEST_F(SettingGone, TheTreesEditorsEndAndStoreNothing)
{
    struct Case
    {
        UINT id;              // the tree entry
        const char* editor;   // the class of the editor's window
        bool marksChanged;    // what it stores marks the setting changed
    };
    const Case cases[] = {
        {IDS_TITLE_GENERAL,       "CPrefGeneralPropSheet", true},
        {IDS_FONT,                "QFontDialog", true},
        {IDS_TITLE_DISPLAY,       "CPrefDisplayPropSheet", true},
        {IDS_TITLE_KEYWORD,       "CKeywordDlg", true},
        {IDS_TITLE_EVENT_SWITCH,  "CPrefEventSwitchPropSheet", false},
        {IDS_TITLE_POPUP,         "CPrefPopupPropSheet", true},
        {IDS_TITLE_CHANNEL_ALIAS, "CChannelAliasDlg", true},
        {IDS_CHANNEL_NUMBER,      "CChannelNumberDlg", true},
        {IDS_TITLE_IGNORE_LIST,   "CIgnoreListDlg", false},
        {IDS_TITLE_DETAIL,        "CPrefDetailPropSheet", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const EGoes goes : kAllGoes) {
            SCOPED_TRACE(testing::Message() << c.editor << ", " << Name(goes));
            watchdog.Arm();
            const std::string name = "victim" + std::to_string(++n);
            CSetting* victim = app.AddLiveSetting(name);
            ASSERT_TRUE(victim);
            victim->IgnoreMasks = {"kept!*@*"};
            const int row = app.m_settingList.IndexOf(victim);
            int editors = 0;
            bool modifyEnded = false;
            CDialogWatcher<QDialog> editor([&](QDialog* d) {
                if (qstrcmp(d->metaObject()->className(), c.editor) != 0)
                    return;
                ++editors;
                if (auto* ignore = qobject_cast<CIgnoreListDlg*>(d))
                    ignore->m_list = {"stored!*@*"};
                Strike(goes, victim, d);
            });
            CDialogWatcher<CPropertySheet> modify([&](CPropertySheet* s) {
                if (!IsModifySheet(s))
                    return;
                s->GetTabControl()->setCurrentIndex(1);
                auto* tree = FindControl<QTreeWidget>(s, CPrefOthers::IDC_TREE);
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    if ((*it)->data(0, Qt::UserRole).toUInt() == c.id)
                        tree->setCurrentItem(*it);
                FindControl<QPushButton>(s, CPrefOthers::IDC_OPEN)->click();
                // Cut at once, or (OK came first) as soon as the loop sees what went.
                modifyEnded = PumpUntil([s] { return !s->isVisible(); });
                if (s->isVisible())
                    s->GetCancelButton()->click();
            });
            const int result = RunList([&](CSettingListDlg* d) {
                d->m_pList->setCurrentRow(row);
                FindControl<QPushButton>(d, CSettingListDlg::IDC_MODIFY)->click();
            });
            NestedLoop::ResetEnding();
            EXPECT_EQ(editors, 1);
            // The Modify sheet was for the same setting: it ended with its editor.
            EXPECT_TRUE(modifyEnded);
            EXPECT_EQ(result, IDCANCEL);
            if (goes == EGoes::ProgramThenOK) {
                ASSERT_TRUE(app.m_settingList.FindByName(name));
                if (c.marksChanged)
                    EXPECT_EQ(victim->Changed, 0);
                EXPECT_EQ(victim->IgnoreMasks, CStringList{"kept!*@*"});
                Delete(victim);
            } else {
                EXPECT_FALSE(app.m_settingList.FindByName(name));
                EXPECT_FALSE(Rows().contains(QString::fromStdString(name)));
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "other"}));
        }
    }
    // The list goes on: a setting is still modified as before.
    RunList([&](CSettingListDlg* d) {
        CDialogWatcher<CPropertySheet> modify([&](CPropertySheet* s) {
            FindControl<QLineEdit>(s, CIrcSettingFields::IDC_NAME)->setText(QStringLiteral("renamed"));
            s->GetOKButton()->click();
        });
        d->m_pList->setCurrentRow(1);
        FindControl<QPushButton>(d, CSettingListDlg::IDC_MODIFY)->click();
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "renamed"}));
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("abc"), QStringLiteral("renamed")}));
}

// The list's own dialogs on a setting: the Modify sheet, the delete question, the export file.
TEST_F(SettingGone, TheListsDialogsOnASettingEndAndLeaveTheRestAlone)
{
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/saved.vel");
    enum class EOpen { Modify, Delete, Export };
    struct Case
    {
        EOpen open;
        const char* what;
        int button;
    };
    const Case cases[] = {
        {EOpen::Modify, "Modify", CSettingListDlg::IDC_MODIFY},
        {EOpen::Delete, "Delete", CSettingListDlg::IDC_DELETE},
        {EOpen::Export, "Export", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const EGoes goes : kAllGoes) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << Name(goes));
            watchdog.Arm();
            const std::string name = "victim" + std::to_string(++n);
            CSetting* victim = app.AddLiveSetting(name);
            ASSERT_TRUE(victim);
            const int row = app.m_settingList.IndexOf(victim);
            int seen = 0;
            // The delete question is a real box, so that it waits.
            dlg->m_pMessages = c.open == EOpen::Delete ? nullptr : &sink;
            CDialogWatcher<CPropertySheet> modify([&](CPropertySheet* s) {
                if (c.open != EOpen::Modify || !IsModifySheet(s))
                    return;
                ++seen;
                FindControl<QLineEdit>(s, CIrcSettingFields::IDC_NAME)->setText(QStringLiteral("edited"));
                Strike(goes, victim, s);
            });
            CDialogWatcher<QMessageBox> question([&](QMessageBox* box) {
                if (c.open != EOpen::Delete)
                    return;
                ++seen;
                if (goes == EGoes::ProgramThenOK)
                    NestedLoop::EndAll();
                else
                    Delete(victim);
                if (goes != EGoes::Setting)
                    box->button(QMessageBox::Yes)->click();
            });
            CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
                if (c.open != EOpen::Export)
                    return;
                ++seen;
                d->selectFile(target);
                Strike(goes, victim, d);
            });
            const int before = app.m_settingList.GetCount();
            const int result = RunList([&](CSettingListDlg* d) {
                d->m_pList->setCurrentRow(row);
                FindControl<QPushButton>(d, c.button)->click();
            });
            NestedLoop::ResetEnding();
            EXPECT_EQ(seen, 1);
            EXPECT_FALSE(QFile::exists(target));
            if (goes == EGoes::ProgramThenOK) {
                EXPECT_EQ(result, IDCANCEL);
                // Cut short, the list changed nothing: the setting stays, unedited.
                ASSERT_EQ(app.m_settingList.FindByName(name), victim);
                EXPECT_EQ(victim->Changed, 0);
                Delete(victim);
            } else {
                // Deleted once, by the one that deleted it; the list shows what is left.
                EXPECT_EQ(app.m_settingList.GetCount(), before - 1);
                EXPECT_FALSE(app.m_settingList.FindByName("edited"));
                EXPECT_EQ(Rows(), (QStringList{QStringLiteral("abc"), QStringLiteral("other")}));
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "other"}));
        }
    }
}

// The wizard of New ends when the program ends, and adds nothing.
TEST_F(SettingGone, ACutWizardAddsNothing)
{
    CDialogWatcher<CPrefWizardSheetScript> wizard([](CPrefWizardSheetScript* w) {
        w->m_name.m_pEdit->setText(QStringLiteral("new one"));
        NestedLoop::EndAll();
    });
    const int result = RunList([](CSettingListDlg* d) { FindControl<QPushButton>(d, CSettingListDlg::IDC_NEW)->click(); });
    NestedLoop::ResetEnding();
    EXPECT_EQ(wizard.Count(), 1);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "other"}));
}

} // namespace
