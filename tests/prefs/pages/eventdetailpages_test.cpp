// The event switch, notify, detail and script detail pages as a person uses them.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/prefsheethost.h"
#include "platform/sound.h"
#include "prefs/pages/prefdetailpages.h"
#include "prefs/pages/prefeventswitchpages.h"
#include "prefs/pages/prefnotifyswitch.h"
#include "prefs/pages/prefscriptdetail.h"
#include "prefs/sheet/prefpropsheets.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "settings/settinglist.h"
#include "tests/prefs/prefpagetestutil.h"
#include "tests/settings/settingfixture.h"

namespace {

// Keeps the texts of the boxes the pages show, as UTF-8, and answers them.
class CBoxTexts : public CPrefMessageSink
{
public:
    // The parent window and the box type are ignored, so the same answer goes to whatever box
    // appears. Texts are kept in the order shown, which lets a test compare the full list and
    // notice a box it did not expect as well as a missing one.
    int MessageBox(QWidget*, const std::string& text, UINT) override
    {
        m_texts.push_back(SjisToUtf8(text));
        return m_nAnswer;
    }
    std::vector<std::string> m_texts;
    // IDOK is enough for plain messages. A test that needs a question approved sets IDYES before
    // the sheet runs.
    int m_nAnswer = IDOK;
};

// Builds an expected text from the same string resource the pages use and converts it as CBoxTexts
// does, so the comparisons hold whatever the wording of the resource is.
std::string Box(UINT nID, std::initializer_list<std::string_view> args = {})
{
    return SjisToUtf8(FormatString(nID, args));
}

// Stands in for the real sound output: it makes no noise, and m_bPlayable decides whether playing
// a file counts as a success.
class CSoundLog : public CSoundSink
{
public:
    BOOL PlaySoundFile(const std::string& path, UINT) override
    {
        // Recorded before the result is given, so an attempt that fails is in the list too.
        m_played.push_back(path);
        return m_bPlayable;
    }
    void MessageBeep(UINT) override { ++m_nBeeps; }
    std::vector<std::string> m_played;
    int m_nBeeps = 0;
    BOOL m_bPlayable = TRUE;
};

// Picks the sheet a test runs. Page numbers used with it are tab positions within that sheet and
// mean nothing on another one.
enum class Sheet { EventSwitch, Detail, ScriptDetail };

std::unique_ptr<CPropertySheet> MakeSheet(Sheet which)
{
    // There is no default label, so compilers that check switches over enums can report an
    // enumerator added without a case. The return after the switch covers values outside the enum.
    switch (which) {
    case Sheet::EventSwitch:
        return std::make_unique<CPrefEventSwitchPropSheet>();
    case Sheet::Detail:
        return std::make_unique<CPrefDetailPropSheet>();
    case Sheet::ScriptDetail:
        return std::make_unique<CPrefScriptDetailPropSheet>();
    }
    return nullptr;
}

// Every field away from its constructor value; these pages' switches 0/1 and the ones that
// enable other controls on, so that every control can be used.
void FillPageSetting(CSetting& s)
{
    // Has to come first: the lines below overwrite some of what it fills in, and the other order
    // would lose their 0/1 values.
    FillEveryField(s, "pages");
    const CSetting defaults;
    const CEventSwitch& d = defaults.EventSwitch;
    CEventSwitch& e = s.EventSwitch;
    // Each pair holds a pointer to a field and that field's constructor value. The first element
    // spells out std::pair because the type of the list is deduced from it; the plain braces after
    // it are converted to that type. The assignment gives 0 where the constructor value is 1, and
    // 1 for every other value, so a default of 0 or 2 both become 1.
    for (auto [field, def] : {std::pair{&e.bJOINShowUserHost, d.bJOINShowUserHost},
                              {&e.bPRIVDoNotAutoActive, d.bPRIVDoNotAutoActive}, {&e.bPRIVBeep, d.bPRIVBeep},
                              {&e.bINVITEAutoJoin, d.bINVITEAutoJoin}, {&e.bMODEHideKeyword, d.bMODEHideKeyword},
                              {&e.bCONNECTAutoReconnect, d.bCONNECTAutoReconnect},
                              {&e.bCONNECTUseFloodProtection, d.bCONNECTUseFloodProtection},
                              {&e.bCONNECTDontRemoveBufferOnClose, d.bCONNECTDontRemoveBufferOnClose},
                              {&e.bCONNECTUseAutoNickSelect, d.bCONNECTUseAutoNickSelect},
                              {&e.CONNECTNickSelectSchema, d.CONNECTNickSelectSchema},
                              {&e.bEXITHideConfirmExitDialog, d.bEXITHideConfirmExitDialog},
                              {&e.bEXITHideKeywordContextDialog, d.bEXITHideKeywordContextDialog},
                              {&s.IgnoreCTCPDCCCHAT, defaults.IgnoreCTCPDCCCHAT},
                              {&s.IgnoreCTCPDCCSEND, defaults.IgnoreCTCPDCCSEND},
                              {&s.UseDCCAutoIgnore, defaults.UseDCCAutoIgnore},
                              {&s.SocksVersion, defaults.SocksVersion}, {&s.SJIS, defaults.SJIS},
                              {&s.InitGlobal, defaults.InitGlobal}})
        *field = def == 1 ? 0 : 1;
    // Without this the wave file edit would be disabled, and the row of kOneChanges that types
    // into it could not act. The SOCKS and NAT switches below are set for the same reason.
    e.bPRIVBeepUseWave = 1;
    s.bUseSocks = 1;
    s.bUseNat = 1;
}

// The names of the fields in which the two settings differ; the event switches row by row.
std::vector<std::string> ChangedFields(const CSetting& before, const CSetting& after)
{
    std::vector<std::string> names;
    // Fields are compared through their descriptions, so one loop serves every field type. A
    // compound field such as NotifyList is reported under a single name, whichever part of it
    // differs.
    for (const CSettingField& f : SettingFields()) {
        // The event switches are one row in the setting's table. They are opened up with their own
        // table, whose rows are read relative to the EventSwitch member and not to the setting,
        // hence the different base pointers.
        if (f.type == FieldType::EventSwitch) {
            for (const CSettingField& e : EventSwitchFields())
                if (DescribeField(e, &before.EventSwitch) != DescribeField(e, &after.EventSwitch))
                    names.push_back(std::string("EventSwitch.") + e.member);
        } else if (DescribeField(f, &before) != DescribeField(f, &after)) {
            names.push_back(f.member);
        }
    }
    return names;
}

void Click(QWidget* w)
{
    // Clicks near the left edge at half height, for example at (4, 10) in a control 20 pixels
    // high. A check box or radio button has its indicator there, while the middle of a wide one
    // may lie beyond its label, where a click does not toggle it.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
}

// Replaces the text by key events, so the edit reacts as it does to a person typing. The explicit
// Delete matters for an empty text: no key follows then, and the field must still end up empty.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A setting in a list, as the frame's settings are.
struct ListedSetting
{
    CSettingList list;
    // The setting is put in a list because UseDCCRESUME is kept by the list and not by the
    // setting. The tests go on loading from and saving to this pointer after it was added.
    CSetting* s = new CSetting;
    ListedSetting()
    {
        FillPageSetting(*s);
        list.Add(s);
    }
};

// The listed setting and its twin are filled by the same function, so any difference after
// loading, pressing OK and saving was made by the sheet. The filled values must also pass the
// pages' own checks, or OK would not close the sheet.
TEST(EventDetailPages, OkWithoutChangesKeepsEveryField)
{
    for (Sheet which : {Sheet::EventSwitch, Sheet::Detail, Sheet::ScriptDetail}) {
        SCOPED_TRACE(int(which));
        ListedSetting listed;
        // Set away from its usual 0, so that a page which did not load the value and wrote back an
        // unchecked box would be noticed.
        listed.list.UseDCCRESUME = 1;
        CSetting original;
        FillPageSetting(original);
        auto sheet = MakeSheet(which);
        sheet->LoadPagesFrom(listed.s);
        // No callback is given, yet IDOK is expected: RunSheet itself closes the sheet with OK
        // when the test has not done so.
        ASSERT_EQ(RunSheet(*sheet), IDOK);
        sheet->SavePagesTo(listed.s);
        EXPECT_EQ(ChangedFields(original, *listed.s), std::vector<std::string>{});
        EXPECT_EQ(listed.list.UseDCCRESUME, 1);
    }
}

enum class Act { Click, Type };

// One row of the table below: which control to use, how, and the one field that may change by it.
// For a click, text is null and is not read.
struct OneChange
{
    Sheet sheet;
    int page;
    int control;
    Act act;
    const char* text;  // typed over the control's text
    // Spelled as ChangedFields returns it, so event switches carry the "EventSwitch." prefix.
    const char* field;
};

// Every row starts from the values of FillPageSetting. A typed text must differ from the filled
// one, and a radio button row must name the button that is off at that point, since clicking the
// selected one changes nothing. The DCC resume box has no row because its value is not a field of
// the setting; it has its own test below.
const OneChange kOneChanges[] = {
    {Sheet::EventSwitch, 0, CPrefJoinSwitch::IDC_SHOWUSERHOST, Act::Click, nullptr, "EventSwitch.bJOINShowUserHost"},
    {Sheet::EventSwitch, 1, CPrefPrivmsgSwitch::IDC_DONOTAUTOACTIVE, Act::Click, nullptr, "EventSwitch.bPRIVDoNotAutoActive"},
    {Sheet::EventSwitch, 1, CPrefPrivmsgSwitch::IDC_BEEP, Act::Click, nullptr, "EventSwitch.bPRIVBeep"},
    {Sheet::EventSwitch, 1, CPrefPrivmsgSwitch::IDC_BEEPUSEWAVE, Act::Click, nullptr, "EventSwitch.bPRIVBeepUseWave"},
    {Sheet::EventSwitch, 1, CPrefPrivmsgSwitch::IDC_WAVEFILE, Act::Type, "other.wav", "EventSwitch.PRIVBeepWaveFilePath"},
    {Sheet::EventSwitch, 2, CPrefInviteSwitch::IDC_AUTOJOIN, Act::Click, nullptr, "EventSwitch.bINVITEAutoJoin"},
    {Sheet::EventSwitch, 3, CPrefModeSwitch::IDC_HIDEKEYWORD, Act::Click, nullptr, "EventSwitch.bMODEHideKeyword"},
    {Sheet::EventSwitch, 4, CPrefConnectSwitch::IDC_AUTORECONNECT, Act::Click, nullptr, "EventSwitch.bCONNECTAutoReconnect"},
    {Sheet::EventSwitch, 4, CPrefConnectSwitch::IDC_FLOODPROTECTION, Act::Click, nullptr, "EventSwitch.bCONNECTUseFloodProtection"},
    {Sheet::EventSwitch, 4, CPrefConnectSwitch::IDC_KEEPBUFFER, Act::Click, nullptr, "EventSwitch.bCONNECTDontRemoveBufferOnClose"},
    {Sheet::EventSwitch, 4, CPrefConnectSwitch::IDC_AUTONICKSELECT, Act::Click, nullptr, "EventSwitch.bCONNECTUseAutoNickSelect"},
    {Sheet::EventSwitch, 4, CPrefConnectSwitch::IDC_NICKRAISENUMBER, Act::Click, nullptr, "EventSwitch.CONNECTNickSelectSchema"},
    {Sheet::EventSwitch, 5, CPrefNotifySwitch::IDC_USENOTIFY, Act::Click, nullptr, "NotifyList"},
    {Sheet::EventSwitch, 5, CPrefNotifySwitch::IDC_INTERVAL, Act::Type, "60", "NotifyList"},
    {Sheet::EventSwitch, 6, CPrefExitSwitch::IDC_HIDECONFIRMEXIT, Act::Click, nullptr, "EventSwitch.bEXITHideConfirmExitDialog"},
    {Sheet::EventSwitch, 6, CPrefExitSwitch::IDC_HIDEKEYWORDCONTEXT, Act::Click, nullptr, "EventSwitch.bEXITHideKeywordContextDialog"},
    {Sheet::EventSwitch, 7, CPrefDCCSwitch::IDC_IGNORECHAT, Act::Click, nullptr, "IgnoreCTCPDCCCHAT"},
    {Sheet::EventSwitch, 7, CPrefDCCSwitch::IDC_IGNORESEND, Act::Click, nullptr, "IgnoreCTCPDCCSEND"},
    {Sheet::EventSwitch, 7, CPrefDCCSwitch::IDC_AUTOIGNORE, Act::Click, nullptr, "UseDCCAutoIgnore"},
    {Sheet::Detail, 0, CPrefSocks::IDC_USESOCKS, Act::Click, nullptr, "bUseSocks"},
    {Sheet::Detail, 0, CPrefSocks::IDC_SOCKS4, Act::Click, nullptr, "SocksVersion"},
    {Sheet::Detail, 0, CPrefSocks::IDC_SERVER, Act::Type, "proxy.example", "SocksServer"},
    {Sheet::Detail, 0, CPrefSocks::IDC_PORT, Act::Type, "1090", "SocksPortNum"},
    {Sheet::Detail, 1, CPrefSJIS::IDC_SJIS, Act::Click, nullptr, "SJIS"},
    {Sheet::Detail, 2, CPrefNat::IDC_USENAT, Act::Click, nullptr, "bUseNat"},
    {Sheet::Detail, 2, CPrefNat::IDC_ADDRESS, Act::Type, "10.1.2.3", "NatIP"},
    {Sheet::Detail, 2, CPrefNat::IDC_PORT, Act::Type, "5000", "NatPort"},
    {Sheet::ScriptDetail, 1, CPrefScriptDetail::IDC_INITGLOBAL, Act::Click, nullptr, "InitGlobal"},
};

TEST(EventDetailPages, OneControlChangesExactlyItsField)
{
    for (const OneChange& c : kOneChanges) {
        SCOPED_TRACE(std::string(c.field) + " by " + std::to_string(c.control));
        // Setting and sheet are made anew for each row, so one row's change cannot show up in the
        // next.
        ListedSetting listed;
        CSetting original;
        FillPageSetting(original);
        auto sheet = MakeSheet(c.sheet);
        sheet->LoadPagesFrom(listed.s);
        // The callback only notes whether it got through. An ASSERT inside it would leave just the
        // lambda, so the check is made after the sheet has closed.
        bool acted = false;
        ASSERT_EQ(RunSheet(*sheet,
                           [&](CPropertySheet* sh) {
                               // The tab is opened first because the control is used by mouse and
                               // keyboard, as a person would, which needs its page to be showing.
                               ClickTab(sh, c.page);
                               QWidget* w = FindControl<QWidget>(sh->GetPage(c.page), c.control);
                               if (!w || !w->isEnabled())
                                   return;
                               if (c.act == Act::Click)
                                   Click(w);
                               else if (auto* line = qobject_cast<QLineEdit*>(w))
                                   Retype(line, QString::fromUtf8(c.text));
                               // Also reached when a row says Type but the control is no
                               // QLineEdit. Nothing is typed in that case, and the field
                               // comparison below fails instead.
                               acted = true;
                           }),
                  IDOK);
        ASSERT_TRUE(acted) << "control missing or disabled";
        sheet->SavePagesTo(listed.s);
        // The list must hold exactly one name: an empty one means the control had no effect, a
        // longer one that it touched something else as well.
        EXPECT_EQ(ChangedFields(original, *listed.s), std::vector<std::string>{c.field});
        // Checked apart, since ChangedFields compares settings and cannot see a value of the list.
        EXPECT_EQ(listed.list.UseDCCRESUME, 0);
    }
}

TEST(EventDetailPages, DccResumeIsOneValueForEverySetting)
{
    CSettingList list;
    auto* a = new CSetting;
    a->Name = "a";
    auto* b = new CSetting;
    b->Name = "b";
    // Both settings have to be in the same list, which is what makes them share the value.
    list.Add(a);
    list.Add(b);
    CPrefEventSwitchPropSheet sheet;
    sheet.LoadFrom(a);
    RunSheet(sheet, [](CPropertySheet* sh) {
        ClickTab(sh, 7);
        Click(FindControl<QWidget>(sh->GetPage(7), CPrefDCCSwitch::IDC_USERESUME));
    });
    // The value goes through the setting to the list it belongs to, although a itself has no such
    // field.
    sheet.SaveTo(a);
    EXPECT_EQ(list.UseDCCRESUME, 1);

    // The other setting's sheet shows it, and applying to all writes it with or without a setting.
    CPrefEventSwitchPropSheet other;
    other.LoadFrom(b);
    bool shown = false;
    RunSheet(other, [&](CPropertySheet* sh) {
        ClickTab(sh, 7);
        auto* resume = FindControl<QCheckBox>(sh->GetPage(7), CPrefDCCSwitch::IDC_USERESUME);
        // Read before the click, which then switches the box from 1 back to 0 for the second half
        // of the test.
        shown = resume->isChecked();
        Click(resume);
    });
    EXPECT_TRUE(shown);
    // With null there is no setting to lead to the list, so the sheet has to reach it without the
    // argument.
    other.SaveTo(nullptr);
    EXPECT_EQ(list.UseDCCRESUME, 0);
}

TEST(EventDetailPages, ConnectSchemaOneSelectsAppend)
{
    CSetting s;
    s.EventSwitch.CONNECTNickSelectSchema = 1;
    CPrefEventSwitchPropSheet sheet;
    sheet.LoadFrom(&s);
    // Both start as the opposite of what is expected, so the checks fail if the callback never
    // runs.
    bool append = false, raise = true;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 4);
        append = FindControl<QRadioButton>(sh->GetPage(4), CPrefConnectSwitch::IDC_NICKAPPEND)->isChecked();
        raise = FindControl<QRadioButton>(sh->GetPage(4), CPrefConnectSwitch::IDC_NICKRAISENUMBER)->isChecked();
    });
    EXPECT_TRUE(append);
    EXPECT_FALSE(raise);
}

TEST(EventDetailPages, WaveControlsFollowTheWaveSwitchAndTestPlays)
{
    CSetting s;
    s.EventSwitch.bPRIVBeep = 1;
    // On at loading, so that Browse and Test can be used and the later click on this switch turns
    // it off.
    s.EventSwitch.bPRIVBeepUseWave = 1;
    CPrefEventSwitchPropSheet sheet;
    CSoundLog sound;
    // The cast relies on page 1 being the PRIVMSG page, the same position kOneChanges uses. The
    // sink is set before the sheet runs so that no test click reaches the real sound output.
    static_cast<CPrefPrivmsgSwitch*>(sheet.GetPage(1))->SetSoundSink(&sound);
    sheet.LoadFrom(&s);
    std::vector<bool> enabledAfterUncheck;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 1);
        QWidget* page = sh->GetPage(1);
        // Empty path: nothing plays.
        Click(FindControl<QWidget>(page, CPrefPrivmsgSwitch::IDC_TESTWAVE));
        Retype(FindControl<QLineEdit>(page, CPrefPrivmsgSwitch::IDC_WAVEFILE), QStringLiteral("/sounds/ring.wav"));
        Click(FindControl<QWidget>(page, CPrefPrivmsgSwitch::IDC_TESTWAVE));
        // From here the sink reports failure, and the next test click has to fall back to a beep.
        sound.m_bPlayable = FALSE;
        Click(FindControl<QWidget>(page, CPrefPrivmsgSwitch::IDC_TESTWAVE));
        Click(FindControl<QWidget>(page, CPrefPrivmsgSwitch::IDC_BEEPUSEWAVE));
        for (int id : {CPrefPrivmsgSwitch::IDC_WAVEFILE, CPrefPrivmsgSwitch::IDC_BROWSEWAVE,
                       CPrefPrivmsgSwitch::IDC_TESTWAVE})
            enabledAfterUncheck.push_back(FindControl<QWidget>(page, id)->isEnabled());
    });
    // Three clicks on Test give two entries: none for the empty path, one that played, and one
    // that failed. Only the failed one beeps.
    EXPECT_EQ(sound.m_played, (std::vector<std::string>{"/sounds/ring.wav", "/sounds/ring.wav"}));
    EXPECT_EQ(sound.m_nBeeps, 1);
    EXPECT_EQ(enabledAfterUncheck, (std::vector<bool>{false, false, false}));
}

// The edit holds whole seconds while the setting holds milliseconds: 45500 is shown as 45 and
// comes back as 45 * 1000 = 45000, so the half second is dropped even though nothing was typed.
TEST(EventDetailPages, NotifyIntervalShownInSecondsAndStoredWhole)
{
    CSetting s;
    s.NotifyList.nFrequency = 45500;
    CPrefEventSwitchPropSheet sheet;
    sheet.LoadFrom(&s);
    QString shown;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 5);
        shown = FindControl<QLineEdit>(sh->GetPage(5), CPrefNotifySwitch::IDC_INTERVAL)->text();
        // Moves to another tab, so the page is also left once before OK.
        ClickTab(sh, 6);
    });
    sheet.SaveTo(&s);
    EXPECT_EQ(shown, QStringLiteral("45"));
    EXPECT_EQ(s.NotifyList.nFrequency, 45000);
}

TEST(EventDetailPages, NotifyIntervalChecks)
{
    // Over 2,147,483 seconds the period in milliseconds would not fit.
    const struct
    {
        // The rows cover zero, a negative number, text that is no number, both sides of the upper
        // limit, and a number too large for 32 bits even before it is multiplied.
        const char* typed;
        bool refused;
        // In milliseconds, and compared for accepted rows only. The largest accepted value gives
        // 2147483 * 1000 = 2147483000, just under the 32-bit maximum of 2147483647; one second
        // more would pass it.
        int stored;
    } cases[] = {{"0", true, 0},       {"-5", true, 0},     {"abc", true, 0},
                 {"2147484", true, 0}, {"99999999999", true, 0}, {"2147483", false, 2147483000}, {"1", false, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CSetting s;
        CPrefEventSwitchPropSheet sheet;
        CBoxTexts boxes;
        sheet.SetMessageSink(&boxes);
        sheet.LoadFrom(&s);
        bool stayed = false;
        RunSheet(sheet, [&](CPropertySheet* sh) {
            ClickTab(sh, 5);
            Retype(FindControl<QLineEdit>(sh->GetPage(5), CPrefNotifySwitch::IDC_INTERVAL), QString::fromUtf8(c.typed));
            // OK is pressed here and not left to RunSheet, because the test has to see whether the
            // sheet is still open afterwards.
            QTest::mouseClick(sh->GetOKButton(), Qt::LeftButton);
            stayed = sh->isVisible();
            // A refused sheet would go on running, so Cancel ends it.
            if (stayed)
                QTest::mouseClick(sh->GetCancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(stayed, c.refused);
        EXPECT_EQ(boxes.m_texts, c.refused ? std::vector<std::string>{Box(IDS_ENTER_POSITIVE)} : std::vector<std::string>{});
        if (!c.refused) {
            sheet.SaveTo(&s);
            EXPECT_EQ(s.NotifyList.nFrequency, c.stored);
        }
    }
}

// Fills the entry dialog the page opens and presses OK.
void AnswerEntry(CNotifyEntryDlg* dlg, const QString& nick, bool whois = false)
{
    Retype(FindControl<QLineEdit>(dlg, CNotifyEntryDlg::IDC_NICK), nick);
    // The box is clicked only if it differs from the wanted state, so the result is the same
    // whether the dialog opened for a new entry or for one with the flag already set.
    auto* check = FindControl<QCheckBox>(dlg, CNotifyEntryDlg::IDC_EXECWHOIS);
    if (check->isChecked() != whois)
        Click(check);
    // Control 1 is the OK button; 1 is the value of IDOK in Win32.
    QTest::mouseClick(FindControl<QWidget>(dlg, 1), Qt::LeftButton);
}

// Returns a copy of the texts in display order, so a list taken before an action stays as it was
// when the rows change later.
QStringList Rows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

TEST(EventDetailPages, NotifyListSortedAndDuplicatesUnderIrcCaseAsked)
{
    CSetting s;
    // Added in reverse of the expected order, so the rows can only come out right if they are
    // sorted.
    s.NotifyList.Add("zed", 0, "");
    s.NotifyList.Add("Nick[1]", 1, "n.wav");
    CPrefEventSwitchPropSheet sheet;
    CBoxTexts boxes;
    // Yes is given to every box in this test; for the message about the empty nick the answer
    // makes no difference.
    boxes.m_nAnswer = IDYES;
    sheet.SetMessageSink(&boxes);
    sheet.LoadFrom(&s);
    QStringList shown, afterAdd, afterRename;
    std::size_t boxesAfterRename = 0;
    std::vector<std::string> emptyNickBoxes;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 5);
        QWidget* page = sh->GetPage(5);
        auto* list = FindControl<QListWidget>(page, CPrefNotifySwitch::IDC_LIST);
        shown = Rows(list);
        {
            // An empty nick keeps the dialog open with its message; then a nick equal under the
            // IRC case mapping asks, and Yes replaces.
            bool first = true;
            // The watcher must exist before the click that opens the dialog, because that click
            // does not return until the dialog has closed. The enclosing block ends it before the
            // rename, so it cannot answer that dialog with the wrong nick.
            CDialogWatcher<CNotifyEntryDlg> entry([&](CNotifyEntryDlg* dlg) {
                // Makes sure the empty nick is tried once only. The boxes are copied right after
                // it, before the question about replacing adds a second text.
                if (first) {
                    first = false;
                    QTest::mouseClick(FindControl<QWidget>(dlg, 1), Qt::LeftButton);
                    emptyNickBoxes = boxes.m_texts;
                    // If the dialog had closed on the empty nick, typing into it would be
                    // pointless; the checks on the rows then report the failure.
                    if (!dlg->isVisible())
                        return;
                }
                AnswerEntry(dlg, QStringLiteral("nick{1}"));
            });
            Click(FindControl<QWidget>(page, CPrefNotifySwitch::IDC_ADD));
        }
        afterAdd = Rows(list);
        // Renaming an entry to its own nick in another case does not ask.
        list->setCurrentRow(Rows(list).indexOf(QStringLiteral("zed")));
        {
            // Edit works on the row selected just above. ZED equals the entry's own nick when case
            // is ignored, so the entry must not be taken for a duplicate of itself.
            CDialogWatcher<CNotifyEntryDlg> entry([&](CNotifyEntryDlg* dlg) { AnswerEntry(dlg, QStringLiteral("ZED")); });
            Click(FindControl<QWidget>(page, CPrefNotifySwitch::IDC_EDIT));
        }
        afterRename = Rows(list);
        // Two boxes came from adding, so a count of still two shows that the rename opened none.
        boxesAfterRename = boxes.m_texts.size();
    });
    sheet.SaveTo(&s);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Nick[1]"), QStringLiteral("zed")}));
    EXPECT_EQ(emptyNickBoxes, std::vector<std::string>{Box(IDS_ENTER_NICKNAME)});
    // An ASSERT, because the next line reads the second element.
    ASSERT_EQ(boxes.m_texts.size(), 2u);
    // The question names the nick as typed, not the stored spelling Nick[1].
    EXPECT_EQ(boxes.m_texts[1], Box(IDS_NOTIFY_OVERWRITE, {"nick{1}"}));
    // Still two rows: the typed spelling took the place of the old entry. In the IRC case mapping,
    // [ and ] are the same letters as { and }.
    EXPECT_EQ(afterAdd, (QStringList{QStringLiteral("nick{1}"), QStringLiteral("zed")}));
    // The rename moves the entry to the top: the order goes by character code, in which the
    // capital Z comes before the small n.
    EXPECT_EQ(afterRename, (QStringList{QStringLiteral("ZED"), QStringLiteral("nick{1}")}));
    EXPECT_EQ(boxesAfterRename, 2u);
    std::string nicks;
    // The nicks come in the order of the rows, separated by CR LF with none after the last.
    s.NotifyList.GetNickLines(nicks);
    EXPECT_EQ(nicks, "ZED\r\nnick{1}");
}

TEST(EventDetailPages, SocksSwitchEnablesItsControls)
{
    CSetting s;
    s.bUseSocks = 1;
    CPrefDetailPropSheet sheet;
    sheet.LoadFrom(&s);
    std::vector<bool> before, after;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 0);
        QWidget* page = sh->GetPage(0);
        for (int id : {CPrefSocks::IDC_SERVER, CPrefSocks::IDC_PORT, CPrefSocks::IDC_SOCKS4, CPrefSocks::IDC_SOCKS5})
            before.push_back(FindControl<QWidget>(page, id)->isEnabled());
        // The setting was loaded with SOCKS on, so this one click turns it off, and all four
        // controls have to follow.
        Click(FindControl<QWidget>(page, CPrefSocks::IDC_USESOCKS));
        for (int id : {CPrefSocks::IDC_SERVER, CPrefSocks::IDC_PORT, CPrefSocks::IDC_SOCKS4, CPrefSocks::IDC_SOCKS5})
            after.push_back(FindControl<QWidget>(page, id)->isEnabled());
    });
    EXPECT_EQ(before, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(after, (std::vector<bool>{false, false, false, false}));
}

TEST(EventDetailPages, NatAddressAndPortChecks)
{
    const struct
    {
        int useNat;
        const char* address;
        const char* port;
        UINT refused;  // the box shown, 0: none
        DWORD storedIP;
        // An empty port is accepted and stored as 0, while a typed one must be at least 1024; 1023
        // and 1024 test both sides of that limit.
        DWORD storedPort;
    } cases[] = {
        {1, "192.168.0.1", "1023", IDS_ENTER_PORT_1024, 0, 0},
        {1, "192.168.0.1", "abc", IDS_ENTER_PORT_1024, 0, 0},
        {1, "192.168.0.1", "1024", 0, 0xC0A80001u, 1024},
        {1, "192.168.0.1", "", 0, 0xC0A80001u, 0},
        {1, "255.255.255.255", "", IDS_ENTER_IP_ADDRESS, 0, 0},
        {1, "300.1.1.1", "", IDS_ENTER_IP_ADDRESS, 0, 0},
        {0, "", "", IDS_ENTER_IP_ADDRESS, 0, 0},  // checked with NAT off too
        {0, "10.0.0.9", "4000", 0, 0x0A000009u, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.port);
        CSetting s;
        s.bUseNat = c.useNat;
        CPrefDetailPropSheet sheet;
        CBoxTexts boxes;
        sheet.SetMessageSink(&boxes);
        sheet.LoadFrom(&s);
        QString loaded;
        bool stayed = false;
        RunSheet(sheet, [&](CPropertySheet* sh) {
            ClickTab(sh, 2);
            QWidget* page = sh->GetPage(2);
            auto* address = FindControl<QLineEdit>(page, CPrefNat::IDC_ADDRESS);
            // Read before anything is typed, to see what the loaded setting shows.
            loaded = address->text();
            // Typed while the edits are enabled; switched back as the case has it.
            if (!c.useNat)
                Click(FindControl<QWidget>(page, CPrefNat::IDC_USENAT));
            Retype(address, QString::fromUtf8(c.address));
            Retype(FindControl<QLineEdit>(page, CPrefNat::IDC_PORT), QString::fromUtf8(c.port));
            if (!c.useNat)
                Click(FindControl<QWidget>(page, CPrefNat::IDC_USENAT));
            QTest::mouseClick(sh->GetOKButton(), Qt::LeftButton);
            stayed = sh->isVisible();
            if (stayed)
                QTest::mouseClick(sh->GetCancelButton(), Qt::LeftButton);
        });
        // A setting with NatIP 0 shows 0.0.0.0.
        EXPECT_EQ(loaded, QStringLiteral("0.0.0.0"));
        EXPECT_EQ(stayed, c.refused != 0);
        // One box per refusal, even where both address and port are filled in.
        EXPECT_EQ(boxes.m_texts, c.refused ? std::vector<std::string>{Box(c.refused)} : std::vector<std::string>{});
        if (!c.refused) {
            sheet.SaveTo(&s);
            EXPECT_EQ(s.NatIP, c.storedIP);
            EXPECT_EQ(s.NatPort, c.storedPort);
            // With NAT off the switch was clicked twice, so it must be back at 0 when saved; with
            // NAT on it was not touched.
            EXPECT_EQ(s.bUseNat, c.useNat);
        }
    }
}

// Chooses the path in the file dialog and takes it.
void ChooseFile(QFileDialog* dlg, const QString& path)
{
    dlg->selectFile(path);
    // QFileDialog declares accept() protected, but it is public in QDialog. The call through the
    // base class is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(dlg)->accept();
}

TEST(EventDetailPages, ReceivedFilesListAddsOnTopRefusesDuplicatesAndDeletes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name is 120 letters long so that its row is wider than the list box and has to be
    // scrolled sideways.
    const QString longName = dir.filePath(QString(120, QLatin1Char('l')) + QStringLiteral(".txt"));
    const QString d = dir.filePath(QStringLiteral("D.txt"));
    for (const QString& p : {longName, d}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CSetting s;
    // These paths need not exist on disk: the page shows what the setting holds.
    s.WritableFiles = {"/x/A.txt", "/x/B.txt", "/x/C.txt"};
    CPrefScriptDetailPropSheet sheet;
    CBoxTexts boxes;
    sheet.SetMessageSink(&boxes);
    sheet.LoadPagesFrom(&s);
    QStringList shown, afterDelete, afterAdd, afterDuplicate;
    int extentLong = 0, extentAfterDelete = 0, rangeLong = 0;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 0);
        QWidget* page = sh->GetPage(0);
        auto* list = FindControl<CExtentListBox>(page, CPrefScriptHttpFile::IDC_LIST);
        shown = Rows(list);
        // Row 1 is B.txt, a middle one, so the check also shows that both neighbours stay in
        // place.
        list->setCurrentRow(1);
        Click(FindControl<QWidget>(page, CPrefScriptHttpFile::IDC_DELETE));
        afterDelete = Rows(list);
        {
            // Each file dialog gets its own watcher in its own block, so that an earlier one
            // cannot choose its file again in a later dialog.
            CDialogWatcher<QFileDialog> files([&](QFileDialog* dlg) { ChooseFile(dlg, d); });
            Click(FindControl<QWidget>(page, CPrefScriptHttpFile::IDC_ADD));
        }
        afterAdd = Rows(list);
        {
            CDialogWatcher<QFileDialog> files([&](QFileDialog* dlg) { ChooseFile(dlg, dir.filePath("d.TXT")); });
            // The same file in another case is refused; a real file of that name is not needed.
            Click(FindControl<QWidget>(page, CPrefScriptHttpFile::IDC_ADD));
        }
        afterDuplicate = Rows(list);
        {
            CDialogWatcher<QFileDialog> files([&](QFileDialog* dlg) { ChooseFile(dlg, longName); });
            Click(FindControl<QWidget>(page, CPrefScriptHttpFile::IDC_ADD));
        }
        extentLong = list->GetHorizontalExtent();
        rangeLong = list->horizontalScrollBar()->maximum();
        // New files go on top, so row 0 is the long name just added, and the widest row is the one
        // deleted.
        list->setCurrentRow(0);
        Click(FindControl<QWidget>(page, CPrefScriptHttpFile::IDC_DELETE));
        extentAfterDelete = list->GetHorizontalExtent();
    });
    sheet.SavePagesTo(&s);
    EXPECT_EQ(shown, (QStringList{"/x/A.txt", "/x/B.txt", "/x/C.txt"}));
    EXPECT_EQ(afterDelete, (QStringList{"/x/A.txt", "/x/C.txt"}));
    EXPECT_EQ(afterAdd, (QStringList{d, "/x/A.txt", "/x/C.txt"}));
    EXPECT_EQ(afterDuplicate, afterAdd);
    // A single box in the whole run: deleting and adding new files ask nothing.
    EXPECT_EQ(boxes.m_texts, std::vector<std::string>{Box(IDS_FILE_ALREADY_LISTED)});
    // The scroll range is checked as well as the extent, since an extent narrower than the list
    // would leave nothing to scroll.
    EXPECT_GT(rangeLong, 0);
    // Deleting the widest row does not shrink the extent again.
    EXPECT_EQ(extentAfterDelete, extentLong);
    // Stored from top to bottom as shown, with the added path in Shift_JIS. The long name is
    // missing because it was deleted before OK.
    EXPECT_EQ(s.WritableFiles, (CStringList{QStringToSjis(d), "/x/A.txt", "/x/C.txt"}));
}

TEST(EventDetailPages, WaveBrowseStartsInThePathsFolderAndFillsTheField)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("ring.wav"));
    {
        // The block closes the file before the dialog opens.
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CSetting s;
    // Browse is disabled while the wave switch is off, so the click below needs this.
    s.EventSwitch.bPRIVBeepUseWave = 1;
    // old.wav is never created: only the folder part of the path matters for where the dialog
    // starts.
    s.EventSwitch.PRIVBeepWaveFilePath = QStringToSjis(dir.filePath(QStringLiteral("old.wav")));
    CPrefEventSwitchPropSheet sheet;
    sheet.LoadFrom(&s);
    QString startedIn, shown;
    RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 1);
        QWidget* page = sh->GetPage(1);
        CDialogWatcher<QFileDialog> files([&](QFileDialog* dlg) {
            startedIn = dlg->directory().absolutePath();
            ChooseFile(dlg, chosen);
        });
        Click(FindControl<QWidget>(page, CPrefPrivmsgSwitch::IDC_BROWSEWAVE));
        shown = FindControl<QLineEdit>(page, CPrefPrivmsgSwitch::IDC_WAVEFILE)->text();
    });
    sheet.SaveTo(&s);
    // Both sides go through QDir, so they are compared in the same absolute form.
    EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
    EXPECT_EQ(shown, chosen);
    EXPECT_EQ(s.EventSwitch.PRIVBeepWaveFilePath, QStringToSjis(chosen));
}

// Apply to all goes through the same page checks as OK: the interval 0 is refused and the sheet
// stays open, then 90 is taken and the sheet closes.
TEST(EventDetailPages, ApplyToAllWaitsForAValidInterval)
{
    CSetting s;
    CPrefEventSwitchPropSheet sheet;
    CBoxTexts boxes;
    sheet.SetMessageSink(&boxes);
    sheet.LoadFrom(&s);
    bool stayed = false;
    const int result = RunSheet(sheet, [&](CPropertySheet* sh) {
        ClickTab(sh, 5);
        auto* interval = FindControl<QLineEdit>(sh->GetPage(5), CPrefNotifySwitch::IDC_INTERVAL);
        Retype(interval, QStringLiteral("0"));
        QTest::mouseClick(sheet.m_btnApplyAll, Qt::LeftButton);
        stayed = sh->isVisible();
        Retype(interval, QStringLiteral("90"));
        QTest::mouseClick(sheet.m_btnApplyAll, Qt::LeftButton);
    });
    EXPECT_TRUE(stayed);
    // One text for two presses, so the valid interval raised no message.
    EXPECT_EQ(boxes.m_texts, std::vector<std::string>{Box(IDS_ENTER_POSITIVE)});
    // The sheet ends with the button's own id and not IDOK, which lets the caller tell applying to
    // all from a plain OK.
    EXPECT_EQ(result, IDC_APPLY_ALL);
    sheet.SaveTo(&s);
    EXPECT_EQ(s.NotifyList.nFrequency, 90000);
}

// Checks only that the host knows each of the three kinds and returns a sheet for it; none of them
// is run.
TEST(EventDetailPages, HostHandsOutTheScriptDetailSheet)
{
    CAppPrefSheetHost host;
    EXPECT_NE(host.CreateSheet(EPrefSheet::ScriptDetail, nullptr), nullptr);
    EXPECT_NE(host.CreateSheet(EPrefSheet::EventSwitch, nullptr), nullptr);
    EXPECT_NE(host.CreateSheet(EPrefSheet::Detail, nullptr), nullptr);
}

} // namespace
