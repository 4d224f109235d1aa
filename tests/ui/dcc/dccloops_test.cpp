// The receive dialog of a DCC session has questions open while the session is deleted (the
// connection that owns it goes, which ends every session): the question ends, the deleted
// dialog is not touched (AddressSanitizer), and the next offer is served as before.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"
#include "tests/ui/looptest.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"

namespace {

class DccLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LinkDccHosts(alice, bob);
        bob.options.strDccFolder = LocalPathToSjis(inDir.path().toStdString());
        bob.frame.onOffer = [this](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
        };
        src = srcDir.filePath(QStringLiteral("data.bin"));
        ASSERT_TRUE(WriteRandomFile(src, 64 * 1024, 7));
    }
    // Alice offers the file; Bob's dialog comes up.
    CDccWnd* Offer()
    {
        offer = nullptr;
        CDccWnd* send = alice.list.StartDccSend("bob", LocalPathToSjis(src.toStdString()));
        SendDlg(send)->SendButton()->click();
        EXPECT_TRUE(PumpUntil([&] { return offer != nullptr; }, 5000));
        return send;
    }

    QTemporaryDir srcDir, inDir;
    QString src;
    CTestDccHost alice{"alice"}, bob{"bob"};
    CDccWnd* offer = nullptr;
};

TEST_F(DccLoopTest, QuestionsOfTheReceiveDialogEndWhenTheSessionGoes)
{
    struct Case
    {
        const char* name;
        const char* question; // the class of the question that is open when the session goes
        std::function<void(CDccReceiveDlg*)> ask;
    };
    const Case cases[] = {
        // The file is there already: overwrite, resume or not.
        {"overwrite", "COverwriteDlg",
         [this](CDccReceiveDlg* d) {
             QFile f(inDir.filePath(QStringLiteral("data.bin")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("old");
             f.close();
             d->ReceiveButton()->click();
         }},
        {"save as", "QFileDialog", [](CDccReceiveDlg* d) { ClickButton(d, QStringLiteral("参照(B)...")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer();
        ASSERT_NE(offer, nullptr);
        QPointer<CDccReceiveDlg> dlg = ReceiveDlg(offer);
        ASSERT_TRUE(dlg);
        bool asked = false;
        QPointer<QWidget> question;
        CDialogWatcher<QDialog> person([&](QDialog* d) {
            if (QLatin1String(d->metaObject()->className()) != QLatin1String(c.question))
                return;
            asked = true;
            question = d;
            // The connection goes as its frame closes: every session with it.
            QTimer::singleShot(1, [&] { bob.list.EndAll(); });
        });
        {
            CLoopBound bound;
            c.ask(dlg);
            EXPECT_FALSE(bound.Hit());
        }
        EXPECT_TRUE(asked);
        EXPECT_EQ(NestedLoop::Depth(), 0);
        EXPECT_TRUE(question.isNull() || !question->isVisible());
        EXPECT_TRUE(PumpUntil([&] { return dlg.isNull(); }));
        EXPECT_TRUE(bob.list.GetSessions().empty());
        // Nothing was received or written over.
        EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_BEGIN), 0);
        alice.list.EndAll();
    }
    // The next offer is served as before.
    Offer();
    ASSERT_NE(offer, nullptr);
    QFile::remove(inDir.filePath(QStringLiteral("data.bin")));
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 20000));
    EXPECT_EQ(FileChecksum(src), FileChecksum(inDir.filePath(QStringLiteral("data.bin"))));
}

TEST_F(DccLoopTest, SessionBoxGoesWithTheSessionItWasShownFor)
{
    // The file cannot be made where Bob asks for it: his session says so in a box over the
    // dialog that does not wait; then Bob's connection goes with the box still up.
    Offer();
    ASSERT_NE(offer, nullptr);
    QPointer<CDccReceiveDlg> dlg = ReceiveDlg(offer);
    dlg->SavePathEdit()->setText(inDir.filePath(QStringLiteral("missing/data.bin")));
    dlg->ReceiveButton()->click();
    QPointer<QMessageBox> box;
    ASSERT_TRUE(PumpUntil([&] {
        box = FindMessageBox();
        return !box.isNull();
    }));
    EXPECT_EQ(NestedLoop::Depth(), 0);
    bob.list.EndAll();
    // Outside any loop here: the dialog's deferred deletion is run as the program's loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(bob.list.GetSessions().empty());
}

} // namespace
