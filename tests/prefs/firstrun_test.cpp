// The program's first start without any setting: the setting list offers the wizard, and the
// setting it makes connects to a real server.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "document/veloradoc.h"
#include "prefs/prefwizard.h"
#include "prefs/settinglistdlg.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "ui/veloraview.h"

namespace {

TEST(FirstRun, TheWizardsSettingConnectsToTheServer)
{
    ScopedVeloraHome home;
    CNgircdPeer server;
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    const std::string port = std::to_string(server.Port());
    CTestApp app;
    CDialogWatcher<CPrefWizardSheetScript> wizard([&](CPrefWizardSheetScript* w) {
        const std::vector<std::vector<std::pair<int, std::string>>> pages = {
            {{1233, "local"}}, {{1231, "First User"}, {1232, "first@example.org"}},
            {{1094, "127.0.0.1"}, {1196, port}}, {{1096, "firstnick"}}, {}, {},
        };
        for (const auto& fields : pages) {
            for (const auto& [id, text] : fields)
                if (auto* e = w->GetActivePage()->findChild<QLineEdit*>(QString::number(id)))
                    e->setText(QString::fromStdString(text));
            w->findChild<QPushButton*>(QString::number(ID_WIZNEXT))->click();
        }
        w->findChild<QPushButton*>(QString::number(ID_WIZFINISH))->click();
        // Not finished: the list goes too, so nothing waits for a person.
        if (w->isVisible())
            app.GetSettingListDlg()->reject();
    });
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(PumpUntil([&] { return wizard.Count() == 1 && app.m_bSettingListOpen == 0; }, 10000));
    ASSERT_EQ(app.m_settingList.GetCount(), 1);
    EXPECT_EQ(app.m_settingList.GetAt(0)->Name, "local");
    CVeloraDoc* doc = app.GetCurrentFrame()->GetActiveDocument();
    ASSERT_TRUE(PumpUntil([&] { return doc->m_nState == DOCSTATE_CONNECTED; }, 10000)) << doc->m_nState;
    // The registration may still be on its way: asked until the server knows the nick.
    std::string whois;
    PumpUntil([&] {
        watcher.Ask("WHOIS firstnick", " 318 ");
        for (const std::string& line : watcher.Lines())
            if (line.find(" 311 watcher firstnick ") != std::string::npos)
                whois = line;
        return !whois.empty();
    }, 10000);
    EXPECT_NE(whois.find(" 311 watcher firstnick "), std::string::npos) << whois;
    EXPECT_NE(whois.find(":First User"), std::string::npos) << whois;
}

} // namespace
