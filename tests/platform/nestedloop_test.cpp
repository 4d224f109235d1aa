// Nested loops end cleanly when what they were started for is deleted inside them, and say so.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "platform/nestedloop.h"

namespace {

// Stands for a watched object that is not a QObject: its token is what CLoopScope and CLifeRef
// follow.
struct Thing
{
    CLifeToken life;
};

TEST(NestedLoop, ADialogWhoseParentIsDeletedEndsRejectedAndIsNotDeletedTwice)
{
    // Both on the caller's stack: the parent must not delete them.
    QDialog dialog;
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok);
    for (QDialog* d : {&dialog, static_cast<QDialog*>(&box)}) {
        auto* parent = new QWidget;
        QPointer<QWidget> watch(parent);
        // The flags are passed along because setParent with the parent alone resets them, and the
        // dialog would then turn into a plain child widget.
        d->setParent(parent, d->windowFlags());
        // A zero timer first fires once a loop runs, so the parent is deleted inside ExecDialog
        // and not before it.
        QTimer::singleShot(0, parent, [parent] { delete parent; });
        const CLoopResult r = NestedLoop::ExecDialog(*d);
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(r.code, QDialog::Rejected);
        EXPECT_TRUE(r.cut);
        EXPECT_EQ(r.gone & kLoopOwner, unsigned(kLoopOwner));
        // The dialog was taken off its parent in time. A QWidget deletes its children, and here
        // that would be an object on the stack.
        EXPECT_EQ(d->parent(), nullptr);
        // The depth must be back at 0 after each round, also when the loop was cut.
        EXPECT_EQ(NestedLoop::Depth(), 0);
    }
}

// A caller may hold a finished dialog while it runs another loop: the parent deleted then
// still leaves the dialog to its caller.
TEST(NestedLoop, AFinishedDialogIsStillTakenOffItsParentWhenTheParentGoesLater)
{
    auto* parent = new QWidget;
    QDialog dialog(parent);
    QTimer::singleShot(1, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(NestedLoop::ExecDialog(dialog).code, QDialog::Accepted);
    // Finishing does not detach the dialog, so it is still a child that the parent would delete
    // with itself.
    EXPECT_EQ(dialog.parent(), parent);
    QTimer::singleShot(1, parent, [parent] { delete parent; });
    bool gone = false;
    QObject::connect(parent, &QObject::destroyed, [&gone] { gone = true; });
    NestedLoop::WaitFor(20000, [&gone] { return gone; });
    EXPECT_TRUE(gone);
    EXPECT_EQ(dialog.parent(), nullptr);
}

TEST(NestedLoop, ADialogEndsWhenAWatchedObjectGoesAndTheScopeNamesIt)
{
    auto frame = std::make_unique<QObject>();
    auto setting = std::make_unique<Thing>();
    CLoopScope scope;
    // Watch returns the scope, so calls can be chained, and it takes either a QObject or a life
    // token.
    scope.Watch(kLoopFrame, frame.get()).Watch(kLoopSetting, setting->life);
    EXPECT_EQ(scope.Gone(), 0u);

    QDialog dialog;
    QTimer::singleShot(0, [&] { setting.reset(); });
    CLoopResult r = NestedLoop::ExecDialog(dialog);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.code, QDialog::Rejected);
    // The frame is still alive, so its bit must be missing: gone names just what went.
    EXPECT_EQ(r.gone, unsigned(kLoopSetting));
    EXPECT_EQ(scope.Gone(), unsigned(kLoopSetting));

    // A loop started while a watched object is already gone ends at once.
    QEventLoop loop;
    // Nothing ever quits this loop, so without the check at the start the test would hang here.
    r = NestedLoop::Run(loop);
    EXPECT_TRUE(r.cut);
}

TEST(NestedLoop, OnlyLoopsStartedInsideTheScopeOfWhatWentAreCut)
{
    // This scope watches nothing, so the deletion of doc must not touch the loop that runs
    // directly in it.
    CLoopScope outer;
    auto doc = std::make_unique<QObject>();
    bool innerCut = false, outerCut = false;
    // This runs inside the outer WaitFor below, which makes the inner wait a loop nested in it.
    QTimer::singleShot(0, [&] {
        CLoopScope inner;
        inner.Watch(kLoopDocument, doc.get());
        QTimer::singleShot(0, [&] { doc.reset(); });
        // Without a condition the wait could end only by its 20 seconds or by a cut.
        const CLoopResult r = NestedLoop::WaitFor(20000);
        innerCut = r.cut;
        EXPECT_EQ(r.gone, unsigned(kLoopDocument));
    });
    // The outer wait ends by its own condition once the inner one was cut.
    const CLoopResult r = NestedLoop::WaitFor(20000, [&] { return innerCut; });
    outerCut = r.cut;
    EXPECT_TRUE(innerCut);
    EXPECT_FALSE(outerCut);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.gone, 0u);
}

TEST(NestedLoop, WaitForEndsByItsConditionOrItsTime)
{
    bool flag = false;
    QTimer::singleShot(5, [&] { flag = true; });
    // Code 1 means the condition came true and 0, as below, that the time ran out. Neither counts
    // as a cut.
    CLoopResult r = NestedLoop::WaitFor(20000, [&] { return flag; });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.Survived());

    r = NestedLoop::WaitFor(1, [] { return false; });
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.cut);
}

TEST(NestedLoop, AMenuWhoseParentGoesChoosesNothing)
{
    auto* parent = new QWidget;
    QMenu menu(parent);
    menu.addAction("a");
    QTimer::singleShot(0, parent, [parent] { delete parent; });
    // Preset to a value that is not null, so the check below proves that ExecMenu itself cleared
    // it.
    QAction* chosen = reinterpret_cast<QAction*>(1);
    const CLoopResult r = NestedLoop::ExecMenu(menu, QPoint(0, 0), chosen);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(menu.parent(), nullptr);
}

TEST(NestedLoop, EndingCutsEveryLoopAndRefusesNewOnes)
{
    QDialog dialog;
    bool waitCut = false;
    // The end comes while a wait runs inside the dialog.
    QTimer::singleShot(0, [&] {
        // Queued before the wait starts, so EndAll runs with two loops active, the dialog's and
        // the wait's, and both must report a cut.
        QTimer::singleShot(0, [] { NestedLoop::EndAll(); });
        waitCut = NestedLoop::WaitFor(20000).cut;
    });
    const CLoopResult r = NestedLoop::ExecDialog(dialog);
    EXPECT_TRUE(r.cut);
    EXPECT_TRUE(waitCut);
    EXPECT_TRUE(NestedLoop::IsEnding());
    QDialog later;
    // The ending state lasts after the running loops are gone: a new dialog is cut at once and not
    // even shown.
    EXPECT_TRUE(NestedLoop::ExecDialog(later).cut);
    EXPECT_FALSE(later.isVisible());
    // The state is shared by the whole process; left set, it would cut the loops of later tests as
    // well.
    NestedLoop::ResetEnding();
}

TEST(LifeRef, ACopiedObjectHasALifeOfItsOwn)
{
    auto a = std::make_unique<Thing>();
    // Copying a Thing must not share its token, or the end of a would make b look dead.
    Thing b = *a;
    const CLifeRef ra(a->life), rb(b.life);
    a.reset();
    EXPECT_FALSE(ra.IsAlive());
    EXPECT_TRUE(rb.IsAlive());
    // An empty reference counts as alive, so having nothing to follow is never reported as a loss.
    // A null QObject gives such an empty reference.
    EXPECT_TRUE(CLifeRef().IsAlive());
    EXPECT_TRUE(CLifeRef(static_cast<QObject*>(nullptr)).IsEmpty());
}

} // namespace
