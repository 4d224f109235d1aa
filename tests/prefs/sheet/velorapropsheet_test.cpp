// The preference sheet: the apply-to-all button's place, its result, the page checks that keep the
// sheet open, and the frame storing an applied sheet into every setting.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "prefs/sheet/prefpage.h"
#include "prefs/sheet/prefsheetadapter.h"
#include "prefs/sheet/velorapropsheet.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/prefs/prefstestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// A page that edits one text of a setting and refuses to be left while it is "0".
class CNamePage : public CPrefPage
{
public:
    // The field is a pointer to member, so one page class can edit different texts of a setting;
    // the sheet below uses it for RealName and UID.
    CNamePage(UINT id, std::string CSetting::*field) : CPrefPage(id, "name"), m_field(field) {}
    void LoadFrom(const CSetting* s) override
    {
        // Without a setting the page keeps the text it has, and SaveTo likewise writes nothing.
        if (s)
            m_strName = s->*m_field;
    }
    void SaveTo(CSetting* s) const override
    {
        if (s)
            s->*m_field = m_strName;
    }
    BOOL OnKillActive() override
    {
        // The base call comes first because the check reads m_strName, and the text typed into the
        // edit gets there only through DoDataExchange. Checked earlier, the page would judge the
        // previous text.
        CPrefPage::OnKillActive();
        if (m_strName != "0")
            return TRUE;
        MessageBox(IDS_SETTING_FIELDS_EMPTY);
        return FALSE;
    }
    std::string CSetting::*m_field;
    std::string m_strName;
    // Null until OnInitDialog creates the edit; from then on the page owns it as its Qt parent.
    QLineEdit* m_pEdit = nullptr;

    // Both pages of the test sheet use this id, so a lookup has to start from one page and not
    // from the sheet.
    enum ControlId : int { IDC_NAME = 1001 };

protected:
    void OnInitDialog() override
    {
        m_pEdit = new QLineEdit(this);
        // The id as object name is what lets the tests find the edit.
        m_pEdit->setObjectName(QString::number(IDC_NAME));
    }
    void DoDataExchange(bool bSave) override { DDX_Text(bSave, m_pEdit, m_strName); }
};

// Two pages of the same class and a recording sink. They are members and therefore already
// constructed when the constructor body passes their addresses on.
class CTestSheet : public CVeloraPropSheet
{
public:
    CTestSheet() : CVeloraPropSheet(IDS_APP_TITLE)
    {
        AddPage(&m_first);
        AddPage(&m_second);
        // Sends a page's refusal to the recorder; a real box would stop the test inside the modal
        // loop.
        SetMessageSink(&m_sink);
    }
    void LoadFrom(const CSetting* s) { LoadPagesFrom(s); }
    void SaveTo(CSetting* s) const { SavePagesTo(s); }
    CNamePage m_first{900, &CSetting::RealName};
    CNamePage m_second{901, &CSetting::UID};
    CRecordingSink m_sink;
};

QPushButton* Button(QWidget* w, int id)
{
    // Gives null if there is no such button, which the test without the switch relies on.
    return FindControl<QPushButton>(w, id);
}

TEST(VeloraPropSheet, ApplyAllSitsLeftOfOkAtTheGapOfCancelAndEndsWith1177)
{
    CTestSheet sheet;
    QRect ok, cancel, apply;
    QString text;
    CDialogWatcher<CVeloraPropSheet> watcher([&](CVeloraPropSheet* d) {
        ok = Button(d, IDOK)->geometry();
        cancel = Button(d, IDCANCEL)->geometry();
        QPushButton* b = Button(d, IDC_APPLY_ALL);
        apply = b->geometry();
        text = b->text();
        // Positions and text are copied before this click, because it ends the sheet.
        QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(sheet.DoModal(), IDC_APPLY_ALL);
    EXPECT_EQ(text, QString::fromUtf8("すべての設定に適用"));
    EXPECT_EQ(apply.width(), 146);
    // The step from OK to Cancel is repeated to the left. With OK at 300 and 75 wide and Cancel at
    // 381, the step is 81 and the button's right edge falls at 375 - 81 = 294, leaving the same
    // gap of 6 before OK. The + 1 is there because QRect::right() is left + width - 1.
    EXPECT_EQ(apply.right() + 1, ok.right() + 1 - (cancel.left() - ok.left()));
    EXPECT_EQ(apply.top(), ok.top());
    EXPECT_EQ(apply.height(), ok.height());
    // The button is much wider than OK, so this makes sure it still begins inside the sheet.
    EXPECT_GE(apply.left(), 0);
}

TEST(VeloraPropSheet, WithoutTheSwitchThereIsNoButtonAndTheCommandDoesNothing)
{
    CTestSheet sheet;
    sheet.m_bShowApplyAll = 0;
    bool found = true;
    CDialogWatcher<CVeloraPropSheet> watcher([&](CVeloraPropSheet* d) {
        found = Button(d, IDC_APPLY_ALL) != nullptr;
        // Calls the command as if the button existed. If it ended the sheet, Cancel would not be
        // pressed and DoModal would not return IDCANCEL.
        d->OnApplyAll();
        if (d->isVisible())
            QTest::mouseClick(Button(d, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(found);
}

// A refused page keeps the sheet open for OK, apply-to-all and a change of tab; corrected, each ends.
TEST(VeloraPropSheet, APageThatRefusesKeepsTheSheetOpenUntilCorrected)
{
    const int ends[] = {IDOK, IDC_APPLY_ALL};
    for (int end : ends) {
        // A new sheet for each way of ending it, so the message count starts from zero.
        CTestSheet sheet;
        CSetting s;
        s.RealName = "x";
        sheet.LoadFrom(&s);
        bool stayed = false;
        int tabAfterRefusal = -1;
        CDialogWatcher<CVeloraPropSheet> watcher([&](CVeloraPropSheet* d) {
            QLineEdit* edit = FindControl<QLineEdit>(d->GetPage(0), CNamePage::IDC_NAME);
            edit->selectAll();
            QTest::keyClicks(edit, "0");
            // Leaving the page asks it first. It refuses "0", so the current tab must be back at
            // 0.
            d->GetTabControl()->setCurrentIndex(1);
            tabAfterRefusal = d->GetTabControl()->currentIndex();
            QTest::mouseClick(Button(d, end), Qt::LeftButton);
            // Taken between the refused click and the corrected one, the only moment that shows
            // the sheet survived.
            stayed = d->isVisible();
            edit->selectAll();
            QTest::keyClicks(edit, "fixed");
            QTest::mouseClick(Button(d, end), Qt::LeftButton);
        });
        EXPECT_EQ(sheet.DoModal(), end);
        EXPECT_TRUE(stayed) << end;
        EXPECT_EQ(tabAfterRefusal, 0);
        // One message for the refused tab change and one for the refused button; the corrected
        // click adds none.
        EXPECT_EQ(sheet.m_sink.m_texts.size(), 2u);
        // An empty setting receives the result, so "fixed" can only come from the page.
        CSetting out;
        sheet.SaveTo(&out);
        EXPECT_EQ(out.RealName, "fixed");
    }
}

// Supplies the test sheet where the frame asks for the General sheet and null for the other kinds.
// The remaining overrides only satisfy the interface.
class CSheetHost : public CPrefSheetHost
{
public:
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget*) override
    {
        if (kind != EPrefSheet::General)
            return nullptr;
        return std::make_unique<CPrefSheetAdapter<CTestSheet>>();
    }
    BOOL StartScriptInstall(const std::string&, CSetting*, CVeloraDoc*) override { return FALSE; }
    void SetInternetPhonePath(const std::string&) override {}
};

TEST(VeloraPropSheet, ApplyAllFromAFrameReachesEverySettingAndTheDefaultAndIsSaved)
{
    // Declared outside the inner block, so the store outlives the application and can be read
    // again below.
    ScopedVeloraHome home;
    {
        CTestApp app;
        // The host is in place before InitInstance creates the frame that will ask it for a sheet.
        app.SetPrefSheetHost(std::make_unique<CSheetHost>());
        app.AddSetting("one", false);
        app.AddSetting("two", false);
        app.AddSetting("three", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        CDialogWatcher<CVeloraPropSheet> watcher([&](CVeloraPropSheet* d) {
            QLineEdit* edit = FindControl<QLineEdit>(d->GetPage(0), CNamePage::IDC_NAME);
            edit->selectAll();
            QTest::keyClicks(edit, "Everyone");
            QTest::mouseClick(Button(d, IDC_APPLY_ALL), Qt::LeftButton);
        });
        // Returns after the sheet has ended, so the settings can be checked right away.
        app.m_frameList.front()->OnGeneralSettings();
        EXPECT_EQ(watcher.Count(), 1);
        for (CSetting* s : app.m_settingList)
            EXPECT_EQ(s->RealName, "Everyone") << s->Name;
        // The default setting is not one of those the loop visits, so it needs a check of its own,
        // here and after the reload.
        EXPECT_EQ(app.m_settingList.DefaultSetting->RealName, "Everyone");
        app.ExitInstance();
    }
    CSettingList stored;
    stored.Load();
    ASSERT_EQ(stored.GetCount(), 3);
    for (CSetting* s : stored)
        EXPECT_EQ(s->RealName, "Everyone") << s->Name;
    EXPECT_EQ(stored.GetDefault()->RealName, "Everyone");
}

} // namespace
