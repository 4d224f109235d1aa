// The input view's URL button: a browser request asks the browser (a DDE peer on the bus) for
// its current page, and the address it answers lands in the input line.
#include <QPushButton>
#include <gtest/gtest.h>

#include "control/launchers/netscapethread.h"
#include "platform/sjis.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"
#include "ui/frame/veloraview.h"

namespace {

TEST(UrlButton, TheBrowsersPageAddressReachesTheInputLine)
{
    REQUIRE_DDE_PEER();
    CDdePeer browser;
    ASSERT_TRUE(browser.StartServer(QStringLiteral("IEXPLORE"), QStringLiteral("WWW_GetWindowInfo"),
                                    {QStringLiteral("--item=0xFFFFFFFF=\"http://a/b?c=1\",\"Title\"")}));
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("net", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_FALSE(app.m_frameList.empty());
    CVeloraView* frame = app.m_frameList.front();
    frame->show();
    CCmdEdit* edit = frame->m_pCmdView->GetInputEdit();

    frame->m_pCmdView->UrlButton()->click();
    EXPECT_EQ(CNetscapeThread::GetRunningCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return edit->text() == QStringLiteral("http://a/b?c=1"); }, 10000));
    ASSERT_TRUE(PumpUntil([] { return CNetscapeThread::GetRunningCount() == 0; }, 10000));
}

} // namespace
