// The setting dialogs: the keyword dialog's enabling and copies, the alias questions and what an
// alias edit does to the auto-join list and the registered slots, the number dialog's slots.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <deque>
#include <gtest/gtest.h>

#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/channelaliasdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/dialogs/keyworddlg.h"

namespace {

// Answers the text questions in turn (an answer of "\x01" cancels) and notes their prompts
// and proposals; message boxes are noted and closed.
class Answers
{
public:
    // The watchers work for as long as this object lives, so build it before the click that opens
    // the questions and let its scope end before the next set. Their callbacks hold this, so the
    // object must stay where it was built.
    explicit Answers(std::deque<std::string> answers)
        : m_answers(std::move(answers)),
          m_input([this](CInputBoxDlg* d) {
              // Noted before the answer is chosen, so a cancelled question counts too.
              prompts.push_back(DlgS(d->PromptLabel()->text()));
              proposals.push_back(DlgS(d->m_edit.text()));
              // An empty queue also cancels: a question the test did not expect ends at once
              // instead of blocking it.
              if (m_answers.empty() || m_answers.front() == "\x01") {
                  if (!m_answers.empty())
                      m_answers.pop_front();
                  d->CancelButton()->click();
                  return;
              }
              // Replaces the proposed text as a whole, so an answer is never appended to it.
              d->m_edit.setText(DlgQ(m_answers.front()));
              m_answers.pop_front();
              d->OkButton()->click();
          }),
          m_box([this](QMessageBox* b) {
              messages.push_back(DlgS(b->text()));
              b->accept();
          })
    {
    }
    std::vector<std::string> prompts, proposals, messages;

private:
    // Declared before the watchers, so it is built before them and destroyed after them; their
    // callbacks use it.
    std::deque<std::string> m_answers;
    CDialogWatcher<CInputBoxDlg> m_input;
    CDialogWatcher<QMessageBox> m_box;
};

TEST(KeywordDlg, WaveControlsFollowTheTwoChecksAndCopiesRoundTrip)
{
    CSetting setting;
    setting.Keywords = {"velora", "\x93\xfa"};
    // Off at the start, so the 1 checked at the end can come only from the box ticked below.
    setting.Beep = 0;
    CKeywordDlg dlg(0);
    dlg.LoadSettings(&setting);
    dlg.OnInitDialog();
    auto* beep = FindControl<QCheckBox>(&dlg, IDC_KEYWORD_BEEP);
    auto* wave = FindControl<QCheckBox>(&dlg, IDC_KEYWORD_USE_WAVE);
    struct Case
    {
        bool beep, wave;
        bool waveEnabled, fileEnabled;
    } cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true},
                 {false, false, false, false}};
    // The wave box follows the beep box, and the file controls need both. In the first row the
    // wave box is ticked while beep is off: the tick alone enables nothing.
    for (const Case& c : cases) {
        beep->setChecked(c.beep);
        wave->setChecked(c.wave);
        SCOPED_TRACE(std::to_string(c.beep) + std::to_string(c.wave));
        EXPECT_EQ(wave->isEnabled(), c.waveEnabled);
        for (int id : {IDC_KEYWORD_WAVE, IDC_KEYWORD_BROWSE, IDC_KEYWORD_TEST})
            EXPECT_EQ(FindControl<QWidget>(&dlg, id)->isEnabled(), c.fileEnabled) << id;
    }
    EXPECT_TRUE(FindControl<QPushButton>(&dlg, IDC_APPLY_ALL)->isHidden());
    EXPECT_EQ(FindControl<QPlainTextEdit>(&dlg, IDC_KEYWORD_LIST)->toPlainText(), DlgQ("velora\n\x93\xfa"));
    FindControl<QPlainTextEdit>(&dlg, IDC_KEYWORD_LIST)->setPlainText(QStringLiteral("one\n\ntwo\n"));
    beep->setChecked(true);
    dlg.UpdateData();
    // UpdateData copies the widgets into the members, turning LF into CR LF and keeping the empty
    // line.
    EXPECT_EQ(dlg.m_strKeywords, "one\r\n\r\ntwo\r\n");
    dlg.SaveSettings(&setting);
    // The empty line goes only here, when the text is split into the list: "one\r\n\r\ntwo\r\n"
    // gives two keywords.
    EXPECT_EQ(setting.Keywords, (CStringList{"one", "two"}));
    EXPECT_EQ(setting.Beep, 1);
}

TEST(ChannelAliasDlg, RefusesATakenChannelAndAcceptsAnEntrysOwnName)
{
    CChannelAliasDlg dlg;
    // The two lists run in parallel: entry i of m_aliases names entry i of m_channels. Adding and
    // deleting must change both.
    dlg.m_aliases = {"%a"};
    dlg.m_channels = {"#a:*.jp"};
    dlg.OnInitDialog();
    EXPECT_EQ(FindControl<QListWidget>(&dlg, IDC_ALIAS_LIST)->item(0)->text(), QString::fromUtf8("#a:*.jp → %a"));
    // No row is selected yet, so there is nothing to change.
    EXPECT_FALSE(FindControl<QPushButton>(&dlg, IDC_ALIAS_CHANGE)->isEnabled());
    {
        // "#A:*.JP" is the same channel under the IRC case mapping: refused, asked again.
        Answers answers({"#A:*.JP", "", "#b", "%a", "%b"});
        FindControl<QPushButton>(&dlg, IDC_ALIAS_ADD)->click();
        // Five answers but two messages. "#A:*.JP" is refused as taken, the empty answer only
        // brings the question again, "#b" is accepted, "%a" is refused as in use, and "%b"
        // completes the entry.
        EXPECT_EQ(answers.messages, (std::vector<std::string>{LoadString(IDS_CHANNEL_EXISTS), LoadString(IDS_ALIAS_IN_USE)}));
        EXPECT_EQ(answers.prompts.size(), 5u);
    }
    EXPECT_EQ(dlg.m_channels, (CStringList{"#a:*.jp", "#b"}));
    EXPECT_EQ(dlg.m_aliases, (CStringList{"%a", "%b"}));
    {
        // Changing entry 0 to its own names is no clash; the texts are proposed.
        Answers answers({"#a:*.jp", "%aa"});
        auto* list = FindControl<QListWidget>(&dlg, IDC_ALIAS_LIST);
        list->setCurrentRow(0);
        ASSERT_TRUE(FindControl<QPushButton>(&dlg, IDC_ALIAS_CHANGE)->isEnabled());
        FindControl<QPushButton>(&dlg, IDC_ALIAS_CHANGE)->click();
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(answers.proposals, (std::vector<std::string>{"#a:*.jp", "%a"}));
        // The visible row must follow the edit at once, without the dialog being opened again.
        EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("#a:*.jp → %aa"));
    }
    {
        Answers answers({"\x01"});
        // Cancelling the first question must add nothing; the check below still finds two entries.
        FindControl<QPushButton>(&dlg, IDC_ALIAS_ADD)->click();
    }
    EXPECT_EQ(dlg.m_aliases, (CStringList{"%aa", "%b"}));
    FindControl<QListWidget>(&dlg, IDC_ALIAS_LIST)->setCurrentRow(1);
    FindControl<QPushButton>(&dlg, IDC_ALIAS_DELETE)->click();
    EXPECT_EQ(dlg.m_aliases, (CStringList{"%aa"}));
    EXPECT_EQ(dlg.m_channels, (CStringList{"#a:*.jp"}));
    EXPECT_EQ(FindControl<QListWidget>(&dlg, IDC_ALIAS_LIST)->count(), 1);
}

TEST(ChannelAliasDlg, AliasEditsKeepAutoJoinAndSlotsOnTheSameChannels)
{
    CSetting setting;
    setting.HostChannel = {"old", "keep"};
    setting.NetworkChannel = {"#net1", "#net2"};
    // Two entries are aliases, "old" for #net1 and "keep" for #net2; "#plain" has no alias and
    // must come through untouched.
    setting.AutoJoinChannel = "old\r\nkeep\r\n#plain\r\n";
    setting.RegisteredChannels[3] = "#net1";
    CChannelAliasDlg dlg;
    dlg.LoadSettings(&setting);
    dlg.OnInitDialog();
    {
        // The channel is answered with its present name, so only the alias changes, from "old" to
        // "new".
        Answers answers({"#net1", "new"});
        FindControl<QListWidget>(&dlg, IDC_ALIAS_LIST)->setCurrentRow(0);
        FindControl<QPushButton>(&dlg, IDC_ALIAS_CHANGE)->click();
    }
    dlg.SaveSettings(&setting);
    // Work on a copy, because ResolveChannelAliasList rewrites its argument and the stored list is
    // examined below. Resolving shows whether the names still lead to the same channels: a
    // leftover "old" would no longer match an alias and would not become #net1.
    std::string joins = setting.AutoJoinChannel;
    setting.ResolveChannelAliasList(joins, "\r\n");
    CStringList names;
    SplitString(joins, names, "\r\n");
    EXPECT_EQ(names, (CStringList{"#net1", "#net2", "#plain"}));
    // The stored list must carry the new alias itself, not the network name put in its place.
    EXPECT_NE(setting.AutoJoinChannel.find("new"), std::string::npos);
    // Slots hold network names, so renaming an alias leaves them alone.
    EXPECT_EQ(setting.RegisteredChannels[3], "#net1");

    // The number dialog shows the slot under the new alias.
    CChannelNumberDlg numbers("net");
    numbers.m_pSetting = &setting;
    // The slots and the setting must be in place before OnInitDialog, which fills the edits from
    // them.
    std::copy(setting.RegisteredChannels.begin(), setting.RegisteredChannels.end(), numbers.m_slots.begin());
    numbers.OnInitDialog();
    // Control ids run in slot order, so IDC_NUMBER_EDIT + 3 belongs to slot 3. The slot still
    // holds "#net1"; only its display uses the alias, with "-" in front.
    EXPECT_EQ(FindControl<QLineEdit>(&numbers, IDC_NUMBER_EDIT + 3)->text(), QStringLiteral("-new"));
}

TEST(ChannelNumberDlg, SlotsShowDisplayNamesAndStoreNetworkNames)
{
    CSetting setting;
    // With this mask "%chan" is the short form of "#chan:*.jp", and an entered "%other" is stored
    // as "#other:*.jp".
    setting.DefaultMask = "*.jp";
    CChannelNumberDlg dlg("net");
    dlg.m_pSetting = &setting;
    dlg.m_slots[0] = "#zero";
    dlg.m_slots[1] = "#chan:*.jp";
    dlg.m_bShowApplyAll = 0;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("チャンネル番号予約 - net"));
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_NUMBER_EDIT + 1)->text(), QStringLiteral("-%chan"));
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_NUMBER_EDIT + 2)->text(), QString());
    EXPECT_TRUE(FindControl<QPushButton>(&dlg, IDC_NUMBER_APPLY_ALL)->isHidden());
    {
        // Answers are used in click order: slot 2 gets "%other", then slot 1 gets the empty text.
        Answers answers({"%other", ""});
        FindControl<QPushButton>(&dlg, IDC_NUMBER_BUTTON + 2)->click();
        FindControl<QPushButton>(&dlg, IDC_NUMBER_BUTTON + 1)->click();
        EXPECT_EQ(DlgQ(answers.prompts.front()), QString::fromUtf8("番号2に予約するチャンネル(空文字で削除)"));
        // The question proposes the bare display name, without the "-" the edit shows; the unused
        // slot 2 proposes nothing.
        EXPECT_EQ(answers.proposals, (std::vector<std::string>{"", "%chan"}));
    }
    EXPECT_EQ(dlg.m_slots[2], "#other:*.jp");
    // An empty answer with OK clears the slot, unlike a cancel.
    EXPECT_EQ(dlg.m_slots[1], "");
    // Slot 0 was not clicked and must keep its value.
    EXPECT_EQ(dlg.m_slots[0], "#zero");
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_NUMBER_EDIT + 2)->text(), QStringLiteral("-%other"));
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_NUMBER_EDIT + 1)->text(), QString());
}

} // namespace
