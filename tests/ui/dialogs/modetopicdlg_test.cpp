// The mode and topic dialog: what it builds from the boxes, how it opens for a non-operator,
// and what reaches a real server (seen by a second client) when "変更" is pressed; it and the
// keyword settings while the server ends the link.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include "app/veloraapp.h"
#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "tests/ui/looptest.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keyworddlg.h"
#include "ui/dialogs/modetopicdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"

namespace {

void Check(CModeTopicDlg& d, int id, bool on)
{
    FindControl<QCheckBox>(&d, id)->setChecked(on);
}
void Type(CModeTopicDlg& d, int id, const char* text)
{
    FindControl<QLineEdit>(&d, id)->setText(QString::fromUtf8(text));
}

TEST(ModeTopicDlg, BuildsTheChangesFromTheBoxes)
{
    struct Case
    {
        const char* channel;
        const char* modes;
        const char* key;
        const char* limit;
        std::function<void(CModeTopicDlg&)> edit;
        const char* modeChange;
        const char* limitChange;
        bool keyChanged;
        const char* keyText;
    } cases[] = {
        {"#a", "it", "", "", [](CModeTopicDlg& d) { Check(d, IDC_MODE_P, true), Check(d, IDC_MODE_S, true), Check(d, IDC_MODE_I, false); },
         "+ps-i", "", false, ""},
        {"#a", "nt", "", "", [](CModeTopicDlg&) {}, "", "", false, ""},
        // "a" counts only on a local channel.
        {"#a", "", "", "", [](CModeTopicDlg& d) { Check(d, IDC_MODE_A, true); }, "", "", false, ""},
        {"&a", "", "", "", [](CModeTopicDlg& d) { Check(d, IDC_MODE_A, true); }, "+a", "", false, ""},
        {"#a", "", "old", "10", [](CModeTopicDlg& d) { Type(d, IDC_MODE_KEY, "new"), Type(d, IDC_MODE_LIMIT, "20"); }, "", "+l 20",
         true, "+k new"},
        {"#a", "", "old", "10", [](CModeTopicDlg& d) { Check(d, IDC_MODE_K, false), Check(d, IDC_MODE_L, false); }, "", "-l",
         true, ""},
        {"#a", "", "old", "10", [](CModeTopicDlg& d) { Type(d, IDC_MODE_LIMIT, ""), Type(d, IDC_MODE_KEY, ""); }, "", "", false, ""},
        {"#a", "", "", "", [](CModeTopicDlg& d) { Check(d, IDC_MODE_K, true), Check(d, IDC_MODE_L, true); }, "", "", false, ""},
        {"#a", "", "", "", [](CModeTopicDlg& d) { Check(d, IDC_MODE_K, true), Type(d, IDC_MODE_KEY, "k"), Check(d, IDC_MODE_L, true),
                                                   Type(d, IDC_MODE_LIMIT, "5"); },
         "", "+l 5", true, "+k k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " +" + c.modes + " key " + c.key + " limit " + c.limit);
        CModeTopicDlg dlg;
        dlg.SetChannel(c.channel, 1, "topic", c.modes, c.key, c.limit, nullptr);
        c.edit(dlg);
        dlg.UpdateData();
        EXPECT_EQ(dlg.BuildModeChange(c.modes), c.modeChange);
        EXPECT_EQ(dlg.BuildLimitChange(c.limit), c.limitChange);
        std::string keyText = "stale";
        EXPECT_EQ(dlg.BuildKeyChange(c.key, keyText), c.keyChanged);
        EXPECT_EQ(keyText, c.keyText);
    }
}

TEST(ModeTopicDlg, NonOperatorOnTopicLockedChannelCanOnlyClose)
{
    CSetting setting;
    setting.HostChannel = {"%chan"};
    setting.NetworkChannel = {"#chan"};
    struct Case
    {
        const char* modes;
        const char* caption;
        bool topicEditable;
    } cases[] = {{"nt", "%chan:変更不可", false}, {"n", "%chan:トピックのみ変更可能", true}};
    for (const Case& c : cases) {
        CModeTopicDlg dlg;
        dlg.SetChannel("#chan", 0, "t", c.modes, "", "", &setting);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_MODE_TOPIC)->isEnabled(), c.topicEditable);
        EXPECT_EQ(FindControl<QPushButton>(&dlg, IDOK)->isEnabled(), c.topicEditable);
        EXPECT_TRUE(FindControl<QPushButton>(&dlg, IDCANCEL)->isEnabled());
        for (int id : {IDC_MODE_P, IDC_MODE_S, IDC_MODE_I, IDC_MODE_T, IDC_MODE_N, IDC_MODE_M, IDC_MODE_L, IDC_MODE_K, IDC_MODE_KEY, IDC_MODE_LIMIT})
            EXPECT_FALSE(FindControl<QWidget>(&dlg, id)->isEnabled()) << id;
        EXPECT_TRUE(FindControl<QCheckBox>(&dlg, IDC_MODE_A)->isHidden());
    }
}

// A frame connected to ngircd whose own nick opened #dlg (and so is its operator), with a
// watcher in the channel.
class ModeTopicServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ngircd")).isEmpty())
            return;
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        CSetting* s = app.AddSetting("net", false);
        s->Port = server.Port();
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.front();
        frame->Connect();
        doc = frame->GetActiveDocument();
        ASSERT_TRUE(PumpUntil([&] { return doc->GetSession() && !doc->GetSession()->GetOwnNick().empty(); }));
        watcher = std::make_unique<CLineIrcClient>(server.Port(), "watcher");
        ASSERT_TRUE(watcher->WaitRegistered());
        doc->GetSession()->Join("#dlg", "");
        // The own nick made the channel, so the watcher finds it there as operator.
        ASSERT_TRUE(PumpUntil([&] {
            watcher->Ask("WHOIS " + doc->GetOwnNick(), " 318 ");
            for (const std::string& line : watcher->Lines())
                if (line.find(" 319 ") != std::string::npos && line.find("@#dlg") != std::string::npos)
                    return true;
            return false;
        }));
        watcher->SendLine("JOIN #dlg");
        ASSERT_FALSE(watcher->WaitForLine(" 366 ").empty());
        channel = doc->OpenChannelWindow("#dlg", "#dlg", 1);
        ASSERT_NE(channel, nullptr);
        channel->AddMember("@" + doc->GetOwnNick());
    }
    // Sets a mode on the server and in the model, seen by the watcher.
    void ServerMode(const std::string& text)
    {
        doc->GetSession()->Mode("#dlg", text);
        ASSERT_FALSE(watcher->WaitForLine("MODE #dlg " + text).empty());
    }
    // Opens the dialog for #dlg, lets edit change it and presses "変更".
    void RunDialog(const std::function<void(CModeTopicDlg&)>& edit)
    {
        CDialogWatcher<CModeTopicDlg> act([&](CModeTopicDlg* d) {
            edit(*d);
            FindControl<QPushButton>(d, IDOK)->click();
        });
        EXPECT_TRUE(RunChannelProperties(*doc, "#dlg", frame));
        EXPECT_EQ(act.Count(), 1);
    }

    ScopedVeloraHome home;
    CNgircdPeer server;
    CTestApp app;
    QPointer<CVeloraView> frame;
    CVeloraDoc* doc = nullptr;
    CChannel* channel = nullptr;
    std::unique_ptr<CLineIrcClient> watcher;
};

TEST_F(ModeTopicServerTest, KeyLimitAndTopicChangesReachTheChannel)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    struct Case
    {
        const char* what;
        const char* before;      // set on the server first ("" for none)
        std::function<void(CChannel&)> model;
        std::function<void(CModeTopicDlg&)> edit;
        std::vector<std::string> seen; // by the watcher, in this order
    } cases[] = {
        {"key changed", "+k old", [](CChannel& ch) { ch.m_strKey = "old"; },
         [](CModeTopicDlg& d) { Type(d, IDC_MODE_KEY, "new"); }, {"MODE #dlg -k ", "MODE #dlg +k new"}}, // ngircd shows others "-k *"
        {"limit removed", "+l 10", [](CChannel& ch) { ch.m_strLimit = "10"; },
         [](CModeTopicDlg& d) { Check(d, IDC_MODE_L, false); }, {"MODE #dlg -l"}},
        {"topic edited", "", [](CChannel&) {}, [](CModeTopicDlg& d) { Type(d, IDC_MODE_TOPIC, "fresh words"); },
         {"TOPIC #dlg :fresh words"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.before)
            ServerMode(c.before);
        c.model(*channel);
        RunDialog(c.edit);
        for (const std::string& line : c.seen)
            EXPECT_FALSE(watcher->WaitForLine(line).empty()) << line;
        channel->m_strKey.clear();
        channel->m_strLimit.clear();
    }
}

// The mode/topic and keyword dialogs of a linked frame while the server ends the link. Killed
// by an operator, the frame stays: the dialog is answered as usual, and nothing goes to the
// server it is no longer linked to. Closed by another program while linked, the frame sends
// QUIT, goes when the server ends the link, and the dialog it had open ends with it.
class LinkLossTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ngircd")).isEmpty())
            return;
        ASSERT_TRUE(server.Start(QStringLiteral("[Operator]\nName = op\nPassword = secret\n")))
            << server.Error().toStdString();
        app.AddSetting("keeper", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        keeper = app.m_frameList.front();
        oper = std::make_unique<CLineIrcClient>(server.Port(), "oper");
        ASSERT_TRUE(oper->WaitRegistered());
        ASSERT_FALSE(oper->Ask("OPER op secret", " 381 ").empty());
        oper->SendLine("JOIN #dlg");
        ASSERT_FALSE(oper->WaitForLine(" 366 ").empty());
    }
    // A new frame linked to the server and in #dlg.
    CVeloraView* Linked(const std::string& nick)
    {
        CSetting* s = NewLinkSetting(nick, server.Port(), nick);
        setting = s;
        CVeloraView* f = OpenFrameFor(app, s);
        if (!f)
            return nullptr;
        f->Connect();
        CVeloraDoc* d = f->GetActiveDocument();
        if (!PumpUntil([&] { return d->GetSession() && d->GetSession()->IsRegistered(); }))
            return nullptr;
        d->GetSession()->Join("#dlg", "");
        if (!PumpUntil([&] { return d->GetChannels().Find("#dlg") != nullptr; }) ||
            oper->WaitForLine(nick + "!").empty())
            return nullptr;
        return f;
    }

    ScopedVeloraHome home;
    CNgircdPeer server;
    CTestApp app;
    QPointer<CVeloraView> keeper;
    std::unique_ptr<CLineIrcClient> oper;
    CSetting* setting = nullptr;
};

TEST_F(LinkLossTest, DialogsAnswerAfterAKillAndEndWithTheFrameThatClosesOnTheLinksEnd)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    enum class EEnd { Killed, Closed };
    struct Case
    {
        const char* nick;
        bool modeTopic; // else the keyword settings
        EEnd end;
    };
    const Case cases[] = {
        {"killedtopic", true, EEnd::Killed},
        {"killedkeys", false, EEnd::Killed},
        {"closedtopic", true, EEnd::Closed},
        {"closedkeys", false, EEnd::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        QPointer<CVeloraView> f = Linked(c.nick);
        ASSERT_TRUE(f);
        CSetting* s = setting;
        QPointer<CVeloraDoc> doc = f->GetActiveDocument();
        int answered = 0;
        QTimer poll;
        CDialogWatcher<QDialog> person([&](QDialog* d) {
            if (!qobject_cast<CModeTopicDlg*>(d) && !qobject_cast<CKeywordDlg*>(d))
                return;
            const QPointer<QDialog> dialog(d);
            if (c.end == EEnd::Closed) {
                // The DDE disconnect topic: no question, then the frame's own close.
                s->EventSwitch.bEXITHideConfirmExitDialog = 1;
                f->OnFileClose();
                return;
            }
            oper->SendLine(std::string("KILL ") + c.nick + " :gone");
            // Answered once the frame has seen the link end.
            QObject::connect(&poll, &QTimer::timeout, [&, dialog] {
                if (!dialog || !doc || doc->GetSession()->IsConnected())
                    return;
                poll.stop();
                ++answered;
                if (auto* mt = qobject_cast<CModeTopicDlg*>(dialog.data()))
                    Type(*mt, IDC_MODE_TOPIC, "after the link");
                else
                    FindControl<QPlainTextEdit>(dialog, IDC_KEYWORD_LIST)->setPlainText(QStringLiteral("after"));
                FindControl<QPushButton>(dialog, IDOK)->click();
            });
            poll.start(10);
        });
        {
            CLoopBound bound(15000);
            if (c.modeTopic)
                EXPECT_TRUE(RunChannelProperties(*doc, "#dlg", f));
            else
                f->OnCommand(ID_KEYWORD_SETTINGS);
            EXPECT_FALSE(bound.Hit());
        }
        EXPECT_EQ(NestedLoop::Depth(), 0);
        if (c.end == EEnd::Killed) {
            EXPECT_EQ(answered, 1);
            ASSERT_TRUE(f);
            EXPECT_FALSE(doc->GetSession()->IsConnected());
            if (!c.modeTopic)
                EXPECT_EQ(s->Keywords, CStringList{"after"});
            f->close();
        } else {
            // The QUIT went out before the frame went.
            EXPECT_EQ(oper->WaitForLine(" QUIT :").rfind(std::string(":") + c.nick + "!", 0), 0u);
            EXPECT_TRUE(PumpUntil([&] { return f.isNull() && doc.isNull(); }));
        }
        // Nothing was sent on a link that had ended.
        ASSERT_FALSE(oper->Ask("PING :sync", "PONG").empty());
        for (const std::string& line : oper->Lines())
            EXPECT_EQ(line.find("after the link"), std::string::npos) << line;
        PumpUntil([&] { return f.isNull(); });
    }
    // The program goes on.
    EXPECT_TRUE(keeper);
    EXPECT_EQ(NestedLoop::Depth(), 0);
}

} // namespace
