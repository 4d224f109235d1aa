// Frames that write their URL logs as they close.
#include <QDir>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/urllist.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

// Closes three frames that share one log directory and one fixed clock, and checks that two logs
// stamped with the same second get different names. InitInstance opens the first frame, and the
// two OpenConnection calls bring the list to three.
TEST(UrlLogOnClose, TwoFramesClosedInOneSecondLeaveTwoLogs)
{
    ScopedVeloraHome home;
    const QString dir = home.path() + "/urls";
    ASSERT_TRUE(QDir().mkpath(dir));
    CTestApp app;
    for (const char* name : {"a", "b", "c"}) {
        CSetting* s = app.AddSetting(name, false);
        s->AutoURLLogSave = std::string(name) != "c";
        s->URLLogsDir = LocalPathToSjis(dir.toStdString());
    }
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(1)));
    ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(2)));
    ASSERT_EQ(app.m_frameList.size(), 3u);
    // Walks a copy, because closing frames leave m_frameList and would upset a loop over the list
    // itself.
    for (CVeloraView* frame : std::vector<CVeloraView*>(app.m_frameList.begin(), app.m_frameList.end())) {
        CVeloraDoc* doc = frame->GetActiveDocument();
        doc->SetClock([] { return std::time_t(1797000000); });
        doc->AddUrl("http://from." + frame->m_pSetting->Name + ".jp");
        frame->close();
    }
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.empty(); }));
    // The frame without the automatic log writes none.
    const QStringList logs = QDir(dir).entryList(QDir::Files, QDir::Name);
    const QString stamp = QString::fromStdString(FormatLocalTime("URL%Y%m%d%H%M%S", 1797000000));
    // The names come sorted, and '-' sorts before '.', so the numbered second log stands ahead of
    // the first.
    EXPECT_EQ(logs, QStringList({stamp + "-2.htm", stamp + ".htm"}));
}
