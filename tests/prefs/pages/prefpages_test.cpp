// The general, display and popup sheets' pages as a person uses them.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "prefs/pages/prefdisplaypages.h"
#include "prefs/pages/prefgeneralpages.h"
#include "prefs/pages/prefpopuppages.h"
#include "prefs/pages/setuplistitempage.h"
#include "prefs/sheet/prefpropsheets.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "tests/prefs/prefpagetestutil.h"
#include "tests/settings/settingfixture.h"
#include "ui/dialogs/colorbutton.h"

namespace {

// Keeps the texts of the boxes the pages show, as UTF-8.
class CBoxTexts : public CPrefMessageSink
{
public:
    // Answers at once and opens no window, so a check that reports an error cannot block the test.
    int MessageBox(QWidget*, const std::string& text, UINT) override
    {
        m_texts.push_back(SjisToUtf8(text));
        return IDOK;
    }
    std::vector<std::string> m_texts;
};

enum class Sheet { General, Display, Popup };

// Creates the sheet behind the common base class, which lets the tests below loop over all three
// kinds.
std::unique_ptr<CPrefSheetBase> MakeSheet(Sheet which)
{
    switch (which) {
    case Sheet::General:
        return std::make_unique<CPrefGeneralPropSheet>();
    case Sheet::Display:
        return std::make_unique<CPrefDisplayPropSheet>();
    case Sheet::Popup:
        return std::make_unique<CPrefPopupPropSheet>();
    }
    // Reached only for a value outside the enum, as each enumerator returns above.
    return nullptr;
}

// Every field away from its constructor value, with the values these pages can show as they
// are: switches 0/1, radio indexes in range, menu texts without a last line end.
void FillPageSetting(CSetting& s)
{
    // Must come first: it writes every field, and the lines below then replace those values that a
    // check box, radio group or menu text could not give back unchanged.
    FillEveryField(s, "pages");
    s.IsIgnoreOwnURL = 1;
    s.IsNewWindow = 1;
    s.AutoURLLogSave = 1;
    s.AutoConsoleLogSave = 1;
    // Two lines, one of them with Japanese text, so the line end and the character conversion both
    // have to survive. There is no line end after the last line because the page would drop it.
    s.pm = "A:/a\r\n" + J("表示:/b");
    // Switches alternate in list order: bUseJOINColor gets 0, bUsePARTColor 1, bUseQUITColor 0 and
    // so on. Neighbours differ, so a page that mixed up two adjacent ones would show.
    int flip = 0;
    for (int* f : {&s.bUseJOINColor, &s.bUsePARTColor, &s.bUseQUITColor, &s.bUseNICKColor, &s.bUseTOPICColor,
                   &s.bUseNAMESColor, &s.bUseMODEColor, &s.bUseKICKColor, &s.bUseINVITEColor, &s.bUseNOTIFYColor,
                   &s.bUseNOTICEColor, &s.bUsePRIVMSGColor, &s.IsCurrentOnCommand, &s.HideChannelName,
                   &s.HideInitialMessage, &s.AutoFreezeMode, &s.IgnoreTextAttributes, &s.UseMemberIcon,
                   &s.UseChannelIcon, &s.UserListAutoSort, &s.TopMost, &s.UseSystemMenu})
        *f = flip++ % 2;
    s.MemberListViewModeStartPos = 1;
    s.ChannelListViewModeStartPos = 1;
}

// The names of the table's fields in which the two settings differ.
std::vector<std::string> ChangedFields(const CSetting& before, const CSetting& after)
{
    std::vector<std::string> names;
    // Compares the described form of each field and keeps table order. A member that has no entry
    // in the table is not noticed here.
    for (const CSettingField& f : SettingFields())
        if (DescribeField(f, &before) != DescribeField(f, &after))
            names.push_back(f.member);
    return names;
}

// Opens each sheet, presses OK without touching anything and expects the setting to come back as
// it was. A field that a page cannot show faithfully would turn up here by name.
TEST(PrefPages, OkWithoutChangesKeepsEveryField)
{
    for (Sheet which : {Sheet::General, Sheet::Display, Sheet::Popup}) {
        // Both are filled the same way; s goes through the sheet while original stays behind as
        // the reference.
        CSetting original, s;
        FillPageSetting(original);
        FillPageSetting(s);
        auto sheet = MakeSheet(which);
        sheet->LoadFrom(&s);
        ASSERT_EQ(RunSheet(*sheet), IDOK);
        sheet->SaveTo(&s);
        EXPECT_EQ(ChangedFields(original, s), std::vector<std::string>{}) << int(which);
        // Only the display sheet has IsViewChanged. The cast is valid because MakeSheet created
        // exactly that class for this value.
        if (which == Sheet::Display) {
            auto* display = static_cast<CPrefDisplayPropSheet*>(sheet.get());
            for (int hint : {32, 34, 35, 36})
                EXPECT_FALSE(display->IsViewChanged(hint)) << hint;
        }
    }
}

// Click presses the left mouse button on the control; Type appends one digit to its text.
enum class Act { Click, Type };

// One row of the table: which control to use, where it is, and the single field that may differ
// afterwards. The page is the zero-based tab index, and the field is spelled as in the settings
// table, since ChangedFields returns those names.
struct OneChange
{
    Sheet sheet;
    int page;
    int control;
    Act act;
    const char* field;
};

// A row works only if its action really changes the value FillPageSetting left. IsNewWindow starts
// at 1, so the row clicks IDC_OPENCURRENT, which stands for 0; clicking the radio already chosen
// would change nothing. IDC_KINDUSE belongs to whichever kind is selected, and JOIN is the one
// shown first, hence bUseJOINColor.
const OneChange kOneChanges[] = {
    {Sheet::General, 0, CPrefUser::IDC_REALNAME, Act::Type, "RealName"},
    {Sheet::General, 0, CPrefUser::IDC_UID, Act::Type, "UID"},
    {Sheet::General, 0, CPrefUser::IDC_USERINFO, Act::Type, "UserInfo"},
    {Sheet::General, 0, CPrefUser::IDC_QUITMESSAGE, Act::Type, "DefaultQuitMessage"},
    {Sheet::General, 1, CPrefBrowser::IDC_RUNNINGBROWSER, Act::Click, "Browser"},
    {Sheet::General, 1, CPrefBrowser::IDC_OPENCURRENT, Act::Click, "IsNewWindow"},
    {Sheet::General, 1, CPrefBrowser::IDC_PATH, Act::Type, "BrowserPath"},
    {Sheet::General, 1, CPrefBrowser::IDC_IGNOREOWNURL, Act::Click, "IsIgnoreOwnURL"},
    {Sheet::General, 1, CPrefBrowser::IDC_AUTOOPEN, Act::Click, "IsAutoOpen"},
    {Sheet::General, 1, CPrefBrowser::IDC_NOTOPENPRIVURL, Act::Click, "IsNotOpenPrivURL"},
    {Sheet::General, 2, CPrefTelephony::IDC_IPHONE, Act::Click, "IsIPhone"},
    {Sheet::General, 2, CPrefTelephony::IDC_IPHONEPATH, Act::Type, "IPhonePath"},
    {Sheet::General, 2, CPrefTelephony::IDC_NMEETINGPATH, Act::Type, "NMeetingPath"},
    {Sheet::General, 3, CPrefSystem::IDC_MAXBUFFER, Act::Type, "MaxBufferSize"},
    {Sheet::General, 3, CPrefSystem::IDC_THRESHOLDBUFFER, Act::Type, "ThresholdBufferSize"},
    {Sheet::General, 3, CPrefSystem::IDC_MAXHISTORY, Act::Type, "MaxHistory"},
    {Sheet::General, 3, CPrefSystem::IDC_PASTECONFIRM, Act::Click, "PasteConfirm"},
    {Sheet::General, 4, CPrefLogs::IDC_CHANNELLOG, Act::Click, "AutoChannelLogSave"},
    {Sheet::General, 4, CPrefLogs::IDC_CONSOLELOG, Act::Click, "AutoConsoleLogSave"},
    {Sheet::General, 4, CPrefLogs::IDC_URLLOG, Act::Click, "AutoURLLogSave"},
    {Sheet::General, 4, CPrefLogs::IDC_CHANNELDIR, Act::Type, "ChannelLogsDir"},
    {Sheet::General, 4, CPrefLogs::IDC_URLDIR, Act::Type, "URLLogsDir"},
    {Sheet::General, 4, CPrefLogs::IDC_RECEIVEDIR, Act::Type, "DCCReceiveDir"},
    {Sheet::Display, 0, CPrefDisplayColor::IDC_USEWINDOWSCOLOR, Act::Click, "UseWindowsColor"},
    {Sheet::Display, 0, CPrefDisplayColor::IDC_USETIMESTAMP, Act::Click, "UseTimestamp"},
    {Sheet::Display, 0, CPrefDisplayColor::IDC_USENICKCOLOR, Act::Click, "UseNickColor"},
    {Sheet::Display, 0, CPrefDisplayColor::IDC_USEDEFAULTCOLOR, Act::Click, "UseDefaultColor"},
    {Sheet::Display, 0, CPrefDisplayColor::IDC_KINDUSE, Act::Click, "bUseJOINColor"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_INPUTBELOW, Act::Click, "IsCurrentOnCommand"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_HIDEINITIALMESSAGE, Act::Click, "HideInitialMessage"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_HIDEJOIN, Act::Click, "IsDisplayJoin"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_HIDECHANNELNAME, Act::Click, "HideChannelName"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_AUTOFREEZE, Act::Click, "AutoFreezeMode"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_IGNOREATTRIBUTES, Act::Click, "IgnoreTextAttributes"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_TOPMOST, Act::Click, "TopMost"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_SYSTEMMENU, Act::Click, "UseSystemMenu"},
    {Sheet::Display, 1, CPrefDisplayStyle::IDC_PASTECONFIRM, Act::Click, "PasteConfirm"},
    {Sheet::Display, 2, CSetupListItemPage::IDC_USERICON, Act::Click, "UseMemberIcon"},
    {Sheet::Display, 2, CSetupListItemPage::IDC_AUTOSORT, Act::Click, "UserListAutoSort"},
    {Sheet::Display, 2, CSetupListItemPage::IDC_USERLISTMODE, Act::Click, "MemberListViewModeStartPos"},
    {Sheet::Display, 3, CSetupListItemPage::IDC_CHANNELICON, Act::Click, "UseChannelIcon"},
    {Sheet::Display, 3, CSetupListItemPage::IDC_CHANNELLISTMODE, Act::Click, "ChannelListViewModeStartPos"},
    {Sheet::Popup, 0, CPrefPopupPage::IDC_TEXT, Act::Type, "pm"},
    {Sheet::Popup, 1, CPrefPopupPage::IDC_DOUBLECLICK, Act::Type, "pmuodc"},
    {Sheet::Popup, 1, CPrefPopupPage::IDC_TEXT, Act::Type, "pmu"},
    {Sheet::Popup, 2, CPrefPopupPage::IDC_DOUBLECLICK, Act::Type, "pmcodc"},
    {Sheet::Popup, 2, CPrefPopupPage::IDC_TEXT, Act::Type, "pmc"},
};

// Runs each row on a new sheet and compares the whole setting afterwards, so a control wired to
// the wrong field fails twice over: its own field is missing from the list and another one is in
// it.
TEST(PrefPages, OneControlChangesExactlyItsField)
{
    for (const OneChange& c : kOneChanges) {
        SCOPED_TRACE(c.field);
        CSetting original, s;
        FillPageSetting(original);
        FillPageSetting(s);
        auto sheet = MakeSheet(c.sheet);
        sheet->LoadFrom(&s);
        // Set only after the control was found, enabled and used. Without it a missing control
        // would look like a control that changes nothing.
        bool acted = false;
        ASSERT_EQ(RunSheet(*sheet,
                           [&](CPropertySheet* sh) {
                               // The tab is clicked before the control is looked up, as a user
                               // would have to do, so the page is the active one when the input
                               // arrives.
                               ClickTab(sh, c.page);
                               QWidget* w = FindControl<QWidget>(sh->GetPage(c.page), c.control);
                               if (!w || !w->isEnabled())
                                   return;
                               if (c.act == Act::Click) {
                                   // Aims near the left edge at half height, where a check box or
                                   // radio button has its mark. The centre of a wide control can
                                   // be empty space that does not react.
                                   QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
                               } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
                                   // A digit suits both text and number fields: a number such as
                                   // 12 becomes 127 and stays valid, so OK is not refused.
                                   TypeAtEnd(line, QStringLiteral("7"));
                               } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
                                   TypeAtEnd(text, QStringLiteral("7"));
                               }
                               acted = true;
                           }),
                  IDOK);
        ASSERT_TRUE(acted) << "control " << c.control << " missing or disabled";
        sheet->SaveTo(&s);
        // Compares the full list, so an extra changed field fails just as a missing one does.
        EXPECT_EQ(ChangedFields(original, s), std::vector<std::string>{c.field});
    }
}

// Follows the radio group in both directions: a stored 0 must show as IDC_OPENCURRENT, and
// choosing IDC_OPENDEFAULT must store 2. It also checks which controls are greyed by the choices
// made on the way.
TEST(PrefPages, BrowserOpenModeShowsAndStoresTheMappedRadio)
{
    CSetting s;
    s.IsNewWindow = 0;
    s.IsAutoOpen = 1;
    CPrefGeneralPropSheet sheet;
    sheet.LoadFrom(&s);
    // The lambda only collects results and the checks follow after the sheet has closed. Starting
    // at false makes a lambda that never ran count as a failure.
    bool shownCurrent = false, pathDisabled = false, privDisabled = false;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 1);
        QWidget* page = sh->GetPage(1);
        // Read before the next click moves the selection to another radio button.
        shownCurrent = FindControl<QRadioButton>(page, CPrefBrowser::IDC_OPENCURRENT)->isChecked();
        QTest::mouseClick(FindControl<QRadioButton>(page, CPrefBrowser::IDC_OPENDEFAULT), Qt::LeftButton, {}, QPoint(4, 4));
        pathDisabled = !FindControl<QWidget>(page, CPrefBrowser::IDC_PATH)->isEnabled() &&
                       !FindControl<QWidget>(page, CPrefBrowser::IDC_BROWSE)->isEnabled();
        auto* autoOpen = FindControl<QCheckBox>(page, CPrefBrowser::IDC_AUTOOPEN);
        // IsAutoOpen starts at 1, so this one click turns it off, which in turn must disable the
        // option for private URLs.
        QTest::mouseClick(autoOpen, Qt::LeftButton, {}, QPoint(4, autoOpen->height() / 2));
        privDisabled = !FindControl<QWidget>(page, CPrefBrowser::IDC_NOTOPENPRIVURL)->isEnabled();
    });
    sheet.SaveTo(&s);
    EXPECT_TRUE(shownCurrent);
    EXPECT_TRUE(pathDisabled);
    EXPECT_TRUE(privDisabled);
    EXPECT_EQ(s.IsNewWindow, 2);
    EXPECT_EQ(s.IsAutoOpen, 0);
}

// Enters a negative number, presses OK and expects the sheet to stay on that page. It then enters
// the largest 32-bit unsigned value, with which the sheet must close.
TEST(PrefPages, SystemNumberThatIsNotUnsignedKeepsThePage)
{
    CSetting s;
    CPrefGeneralPropSheet sheet;
    CBoxTexts sink;
    // The refusal goes to the sink as text; it must be set before the sheet runs so that it is in
    // place for the first OK.
    sheet.SetMessageSink(&sink);
    sheet.LoadFrom(&s);
    bool stayed = false;
    const int result = RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 3);
        auto* history = FindControl<QLineEdit>(sh->GetPage(3), CPrefSystem::IDC_MAXHISTORY);
        history->selectAll();
        TypeAtEnd(history, QStringLiteral("-5"));
        // This OK is pressed in the middle of the lambda, while "-5" is still in the field.
        // RunSheet closes the sheet only after the lambda has returned.
        QTest::mouseClick(sh->GetOKButton(), Qt::LeftButton);
        // Both parts matter: the sheet must still be open, and the page with the bad number must
        // still be the active one.
        stayed = sh->isVisible() && sh->GetActivePage() == sh->GetPage(3);
        // The field has to be valid again before the lambda ends, otherwise the final OK would be
        // refused too.
        history->clear();
        TypeAtEnd(history, QStringLiteral("4294967295"));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(stayed);
    // Exactly one text: the first OK reported the number and the second one reported nothing.
    EXPECT_EQ(sink.m_texts, std::vector<std::string>{SjisToUtf8(FormatString(0xF117, {}))});
    sheet.SaveTo(&s);
    // 4294967295 is 2^32 - 1, beyond a signed 32-bit int. The cast makes the comparison unsigned
    // whatever the sign of the field's type.
    EXPECT_EQ(static_cast<DWORD>(s.MaxHistory), 4294967295u);
}

// One check box and one colour button serve every kind in the combo box. The test changes PRIVMSG,
// goes to JOIN and back, and expects each kind to show and store its own values.
TEST(PrefPages, ColourOfAKindStaysWithItsKind)
{
    CSetting s;
    s.bUsePRIVMSGColor = 0;
    s.bUseJOINColor = 0;
    // The two starting colours differ from each other and from the one picked later, so a mix-up
    // of kinds cannot go unnoticed.
    s.crPRIVMSGColor = RGB(1, 1, 1);
    s.crJOINColor = RGB(9, 9, 9);
    // With Windows colours in use the colour buttons are disabled, as checked further down, so the
    // switch must start off.
    s.UseWindowsColor = 0;
    CPrefDisplayPropSheet sheet;
    sheet.LoadFrom(&s);
    // Must be in place before the sheet runs: the colour dialog opens inside the click on the
    // button, which would otherwise wait for a user.
    CDialogWatcher<QColorDialog> pick([](QColorDialog* d) {
        d->setCurrentColor(QColor(0x12, 0x34, 0x56));
        d->accept();
    });
    bool disabledAtFirst = false, shownAgain = false, windowsDisables = false;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 0);
        QWidget* page = sh->GetPage(0);
        auto* kinds = FindControl<QComboBox>(page, CPrefDisplayColor::IDC_KINDS);
        auto* use = FindControl<QCheckBox>(page, CPrefDisplayColor::IDC_KINDUSE);
        auto* color = FindControl<CColorButton>(page, CPrefDisplayColor::IDC_KINDCOLOR);
        // JOIN is the first kind and its switch is off, so its colour button must be disabled on
        // opening.
        disabledAtFirst = kinds->currentText() == QStringLiteral("JOIN") && !color->isEnabled();
        // Steps down until the kind shows. The loop ends only if that kind lies below the current
        // one, which is why going back to JOIN needs chooseUp.
        auto choose = [&](const char* kind) {
            kinds->setFocus();
            while (kinds->currentText() != QLatin1String(kind))
                QTest::keyClick(kinds, Qt::Key_Down);
        };
        auto chooseUp = [&](const char* kind) {
            while (kinds->currentText() != QLatin1String(kind))
                QTest::keyClick(kinds, Qt::Key_Up);
        };
        choose("PRIVMSG");
        // Ticking the switch comes first, since the colour button is disabled while the kind's own
        // colour is off and would ignore the click.
        QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
        QTest::mouseClick(color, Qt::LeftButton);
        chooseUp("JOIN");
        // JOIN must still be unticked with RGB(9, 9, 9) after PRIVMSG was edited through the same
        // two controls.
        const bool joinPlain = !use->isChecked() && color->m_crColor == RGB(9, 9, 9);
        choose("PRIVMSG");
        shownAgain = joinPlain && use->isChecked() && color->isEnabled() && color->m_crColor == RGB(0x12, 0x34, 0x56);
        auto* windows = FindControl<QCheckBox>(page, CPrefDisplayColor::IDC_USEWINDOWSCOLOR);
        QTest::mouseClick(windows, Qt::LeftButton, {}, QPoint(4, windows->height() / 2));
        windowsDisables = !FindControl<QWidget>(page, CPrefDisplayColor::IDC_TEXTCOLOR)->isEnabled() &&
                          !FindControl<QWidget>(page, CPrefDisplayColor::IDC_BACKCOLOR)->isEnabled();
        // The second click switches Windows colours off again, so the sheet closes with that
        // option as it was loaded.
        QTest::mouseClick(windows, Qt::LeftButton, {}, QPoint(4, windows->height() / 2));
    });
    sheet.SaveTo(&s);
    EXPECT_EQ(pick.Count(), 1);
    EXPECT_TRUE(disabledAtFirst);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(windowsDisables);
    EXPECT_EQ(s.crPRIVMSGColor, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(s.bUsePRIVMSGColor, 1);
    EXPECT_EQ(s.crJOINColor, RGB(9, 9, 9));
    EXPECT_EQ(s.bUseJOINColor, 0);
}

// Rows of the list match entries of UserColumns by index. Row 0 cannot be selected and row 1
// cannot move up, so the first entry keeps its place. Host is then moved from row 4 to 3 and
// unticked, and only the view hint that belongs to the user list may report a change.
TEST(PrefPages, MovingHostUpChangesOnlyTheUserItems)
{
    CSetting s;
    CPrefDisplayPropSheet sheet;
    sheet.LoadFrom(&s);
    bool rowZeroRefused = false, upOffOnRowOne = false, downOffOnLast = false;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 2);
        QWidget* page = sh->GetPage(2);
        auto* list = FindControl<QListWidget>(page, CSetupListItemPage::IDC_ITEMS);
        auto* up = FindControl<QPushButton>(page, CSetupListItemPage::IDC_UP);
        auto* down = FindControl<QPushButton>(page, CSetupListItemPage::IDC_DOWN);
        auto clickRow = [&](int row) {
            // Item rectangles are given in viewport coordinates, so the click goes to the viewport
            // and not to the list widget.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        clickRow(0);
        // Clicking the first row must put the selection on row 1, with Up disabled there.
        rowZeroRefused = list->currentRow() == 1 && !up->isEnabled();
        clickRow(1);
        upOffOnRowOne = !up->isEnabled() && down->isEnabled();
        clickRow(list->count() - 1);
        downOffOnLast = !down->isEnabled() && up->isEnabled();
        clickRow(4);
        // Makes sure the default order still has Host here before it is moved; otherwise the index
        // checks at the end would speak of another column. On failure the ASSERT leaves only the
        // lambda.
        ASSERT_EQ(list->item(4)->text(), QStringLiteral("Host"));
        // The selection moves with the item, so the space key below acts on Host in its new row 3
        // and not on the item that took row 4.
        QTest::mouseClick(up, Qt::LeftButton);
        // Space toggles the current row's check, as on the keyboard.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
    });
    sheet.SaveTo(&s);
    EXPECT_TRUE(rowZeroRefused);
    EXPECT_TRUE(upOffOnRowOne);
    EXPECT_TRUE(downOffOnLast);
    // An ASSERT, because the checks below index into the vector.
    ASSERT_EQ(s.UserColumns.size(), 6u);
    EXPECT_EQ(s.UserColumns[3].m_nKind, COLUMN_HOST);
    EXPECT_EQ(s.UserColumns[3].m_bVisible, 0);
    // The entry that was above Host at index 3 has moved down to index 4.
    EXPECT_EQ(s.UserColumns[4].m_nKind, COLUMN_USERID);
    // Only 34 may be set: the user items changed while the channel items and the other display
    // settings did not.
    EXPECT_TRUE(sheet.IsViewChanged(34));
    EXPECT_FALSE(sheet.IsViewChanged(35));
    EXPECT_FALSE(sheet.IsViewChanged(32));
    EXPECT_FALSE(sheet.IsViewChanged(36));
    EXPECT_FALSE(sheet.IsViewChanged(33));
}

// Covers two things of the popup pages: the main menu text loses its blank lines when stored while
// the text of the next page keeps them, and the caret returns to its old place when focus leaves
// the text and comes back.
TEST(PrefPages, MainMenuTextDropsBlankLinesAndTheCaretComesBack)
{
    CSetting s;
    s.pm = "A:/a\r\n\r\nB:/b\r\n\r\n";
    s.pmu = "U:/u\r\n\r\nV:/v";
    CPrefPopupPropSheet sheet;
    sheet.LoadFrom(&s);
    // Starts at -1, so a return from the lambda before the caret was read fails the checks for 0.
    int firstCaret = -1, caretBack = -1;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 0);
        sh->activateWindow();
        // Widgets get focus events only in an active window. If activation does not come within
        // 5000 ms the lambda gives up and the values of -1 make the test fail.
        if (!QTest::qWaitForWindowActive(sh, 5000))
            return;
        auto* text = FindControl<QPlainTextEdit>(sh->GetPage(0), CPrefPopupPage::IDC_TEXT);
        // Focus is dropped and given again so that a fresh focus event with the Tab reason is
        // certain to arrive; setting focus on a widget that already has it sends none.
        text->clearFocus();
        text->setFocus(Qt::TabFocusReason);
        firstCaret = text->textCursor().position();
        // Moves the caret away from 0, so that returning to the old place can be told apart from
        // starting at the top again.
        QTest::keyClick(text, Qt::Key_Down);
        QTest::keyClick(text, Qt::Key_Down);
        const int there = text->textCursor().position();
        QTest::keyClick(text, Qt::Key_Tab);  // out
        // Shows that Tab moved the focus on and was not typed into the text.
        const bool left = !text->hasFocus();
        if (!QApplication::focusWidget())
            return;
        // Sent to whichever widget holds the focus now, because Shift+Tab goes back from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);  // back in
        // Holds the distance from the remembered position, so 0 means the caret came back. If the
        // focus never left or never returned, -1 is stored instead.
        caretBack = left && text->hasFocus() ? text->textCursor().position() - there : -1;
    });
    sheet.SaveTo(&s);
    EXPECT_EQ(firstCaret, 0);
    EXPECT_EQ(caretBack, 0);
    // Both the blank line in the middle and the line ends after the last entry are gone.
    EXPECT_EQ(s.pm, "A:/a\r\nB:/b");
    EXPECT_EQ(s.pmu, "U:/u\r\n\r\nV:/v");
}

// One browse button, the edit field it fills, and the paths expected before and after the choice.
struct Browse
{
    int page;
    int button;
    int edit;
    const char* start;   // the field's text before; "%1" is the test's folder
    const char* folder;  // where the dialog must open
    const char* chosen;  // what is picked in it
};

// An empty program field opens /usr/bin. A field naming a program opens the folder that holds it,
// so "%1/old/iphone.exe" opens "%1/old", while a folder field opens at that folder itself.
const Browse kBrowses[] = {
    {1, CPrefBrowser::IDC_BROWSE, CPrefBrowser::IDC_PATH, "", "/usr/bin", "%1/prog/browser"},
    {2, CPrefTelephony::IDC_BROWSEIPHONE, CPrefTelephony::IDC_IPHONEPATH, "%1/old/iphone.exe", "%1/old", "%1/prog/iphone4.exe"},
    {2, CPrefTelephony::IDC_BROWSENMEETING, CPrefTelephony::IDC_NMEETINGPATH, "%1/old/conf.exe", "%1/old", "%1/prog/Conf.exe"},
    {4, CPrefLogs::IDC_BROWSECHANNELDIR, CPrefLogs::IDC_CHANNELDIR, "%1/old", "%1/old", "%1/prog"},
    {4, CPrefLogs::IDC_BROWSEURLDIR, CPrefLogs::IDC_URLDIR, "%1/old", "%1/old", "%1/prog"},
    {4, CPrefLogs::IDC_BROWSERECEIVEDIR, CPrefLogs::IDC_RECEIVEDIR, "%1/old", "%1/old", "%1/prog"},
};

// For each row, types a start path, presses the browse button and lets the watcher choose in the
// file dialog. It then compares the folder the dialog opened at and the text that came back.
TEST(PrefPages, BrowseButtonsOpenAtTheFieldAndTakeTheChoiceAsItIs)
{
    QTemporaryDir tmp;
    // Both folders must exist before a dialog can open in them. The programs named inside "old"
    // are not created, as only their folder matters.
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("old")) && QDir(tmp.path()).mkpath(QStringLiteral("prog")));
    // Empty files are enough, since the dialog only needs names to list. The capital in "Conf.exe"
    // would reveal a choice whose case was changed on the way.
    for (const char* name : {"browser", "iphone4.exe", "Conf.exe"}) {
        QFile program(tmp.path() + QStringLiteral("/prog/") + QLatin1String(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    }
    // The paths are compared as text, so links in the temporary path are resolved once here and
    // the same spelling is used everywhere below.
    const QString root = QDir(tmp.path()).canonicalPath();
    for (const Browse& b : kBrowses) {
        SCOPED_TRACE(b.button);
        const QString start = QString::fromUtf8(b.start).replace(QStringLiteral("%1"), root);
        const QString chosen = QString::fromUtf8(b.chosen).replace(QStringLiteral("%1"), root);
        QString openedAt, shown;
        CDialogWatcher<QFileDialog> pick([&](QFileDialog* d) {
            // Read first, because setDirectory below replaces the folder the page had chosen.
            openedAt = d->directory().absolutePath();
            const QFileInfo target(chosen);
            // "All Files" shows a program of any name.
            if (!d->nameFilters().isEmpty())
                d->selectNameFilter(d->nameFilters().last());
            // Goes to the parent of the target and selects its last part. For a folder choice such
            // as "%1/prog" that means opening the root and selecting "prog".
            d->setDirectory(target.absolutePath());
            d->selectFile(target.fileName());
            // The dialog lists the folder in the background; Open waits for the name to show there.
            if (auto* box = d->findChild<QDialogButtonBox*>()) {
                QPushButton* open = box->button(QDialogButtonBox::Open);
                PumpUntil([&] { return open->isEnabled(); });
                QTest::mouseClick(open, Qt::LeftButton);
            }
            // A dialog left open would block the click that started it and so the whole test; it
            // is reported with its selection and then closed.
            if (d->isVisible()) {
                ADD_FAILURE() << "dialog stayed: " << d->selectedFiles().join(',').toStdString();
                d->reject();
            }
        });
        CSetting s;
        CPrefGeneralPropSheet sheet;
        sheet.LoadFrom(&s);
        RunSheet(sheet, [&](CPropertySheet* sh) {
            ClickTab(sh, b.page);
            auto* edit = FindControl<QLineEdit>(sh->GetPage(b.page), b.edit);
            // Clears whatever the default setting put there, so the field holds just the start
            // path, or nothing at all for the first row.
            edit->clear();
            TypeAtEnd(edit, start);
            // Returns only after the file dialog has closed, so the text read next is already the
            // chosen path.
            QTest::mouseClick(FindControl<QPushButton>(sh->GetPage(b.page), b.button), Qt::LeftButton);
            shown = edit->text();
        });
        // The watcher is created anew for each row, so this counts the dialogs of this one click.
        EXPECT_EQ(pick.Count(), 1);
        EXPECT_EQ(openedAt.toStdString(), QString::fromUtf8(b.folder).replace(QStringLiteral("%1"), root).toStdString());
        EXPECT_EQ(shown.toStdString(), chosen.toStdString());
    }
}

} // namespace
