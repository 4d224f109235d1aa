// The document's answer when its frame is about to close.
#include <QMessageBox>
#include <gtest/gtest.h>

#include "settings/setting.h"
#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/veloraview.h"

namespace {

TEST(VeloraDoc, SaveModifiedAsksOnlyForAConnectedSetting)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("net", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* frame = app.m_frameList.front();
    CVeloraDoc* doc = frame->GetActiveDocument();
    CSetting* s = frame->m_pSetting;
    CDialogWatcher<QMessageBox> cancel([](QMessageBox* box) { ClickButton(box, QString::fromUtf8("キャンセル")); });

    EXPECT_TRUE(doc->SaveModified()); // not connected
    s->Connected = 1;
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    EXPECT_TRUE(doc->SaveModified()); // the user turned the question off
    EXPECT_EQ(cancel.Count(), 0);
    s->EventSwitch.bEXITHideConfirmExitDialog = 0;
    EXPECT_FALSE(doc->SaveModified()); // asked, and cancelled
    EXPECT_EQ(cancel.Count(), 1);

    // While all frames close the application asks once instead.
    app.m_bClosingAll = 1;
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(app.m_bCloseAsked, 1);
    EXPECT_EQ(cancel.Count(), 1);
    app.m_bClosingAll = 0;

    frame->SetSetting(nullptr);
    EXPECT_EQ(doc->GetSettings(), nullptr);
    EXPECT_TRUE(doc->SaveModified());
    frame->SetSetting(s);
}

} // namespace
