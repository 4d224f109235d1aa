// Script popup menus on screen: a frame shows the built menu, a person picks an item of a
// service's submenu with the keyboard, and its command runs for that service.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/channel.h"
#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "script/tables/scriptpopup.h"
#include "script/interp/scriptstatus.h"
#include "script/tables/scriptvartable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "tests/ui/looptest.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"
#include "ui/script/scriptpopupmenu.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdview.h"
#include "ui/views/memberlist.h"
#include "ui/views/memberview.h"

namespace {

// Shows script popup menus and picks from them with key events sent straight to the menu, so the
// result does not depend on which window has the focus. A menu blocks its caller in a nested loop;
// the watchers, set up beforehand, press keys or close the frame from within that loop. The tests
// follow an item from script text through the built model to the choice and the command it runs.
// They also cover menus that yield no choice, the nesting limit, and a frame that goes away under
// its open menu.
void Press(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Separators become "-", so one list comparison covers both the texts and the grouping.
QStringList Texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST(ScriptPopupMenuView, APickedItemRunsForItsService)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("net", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_FALSE(app.m_frameList.empty());
    CVeloraView* frame = app.m_frameList.front();
    CVeloraDoc* doc = frame->GetActiveDocument();
    ASSERT_NE(doc, nullptr);

    // The variable is expanded in the item's text, so the submenu shows the greeting in place of
    // %greet.
    doc->GetVarTable().SetVariable("%greet", "", Utf8ToSjis("こんにちは"));
    CScriptPopupTable* table = doc->GetPopupTable(SCRIPT_POPUP_MAIN);
    ASSERT_NE(table, nullptr);
    // The text before the colon is the item's title and the rest its command. The service name
    // "svc" becomes the submenu's title.
    table->AddPopup("svc", Utf8ToSjis("選ぶ %greet:/set %picked svc-item"));
    CUserPopupMenu menu;
    menu.Build("Own:/set %picked own", table, doc);

    // The top menu: down past the own item and the separator, into the submenu; there the
    // first item is taken.
    QStringList top, sub;
    QRect shownAt;
    CDialogWatcher<QMenu> person([&](QMenu* shown) {
        // The handler runs once for each menu that appears. A submenu has the top menu as its
        // parent, which tells the two apart; the Right key below brings about the second run.
        if (!qobject_cast<QMenu*>(shown->parentWidget())) {
            top = Texts(shown);
            shownAt = shown->geometry();
            Press(shown, Qt::Key_Down);
            Press(shown, Qt::Key_Down);
            Press(shown, Qt::Key_Right);
        } else {
            sub = Texts(shown);
            Press(shown, Qt::Key_Return);
        }
    });
    // Should the keys go astray, the menu still ends.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activePopupWidget())
            w->close();
    });
    bound.start(10000);

    CPopupChoice choice;
    ASSERT_TRUE(menu.Track(300, 120, frame, choice));
    bound.stop();
    EXPECT_EQ(top, (QStringList{QStringLiteral("Own"), QStringLiteral("-"), QStringLiteral("svc")}));
    EXPECT_EQ(sub, QStringList{QStringLiteral("選ぶ こんにちは")});
    // The x given to Track is the menu's horizontal centre and the y its top edge. The tolerance
    // absorbs the rounding when the width is halved.
    EXPECT_NEAR(shownAt.center().x(), 300, 2);
    EXPECT_EQ(shownAt.top(), 120);
    // Id 2 is the service's item, which comes after Own; id 0 stands for no choice.
    EXPECT_EQ(choice.id, 2u);
    EXPECT_EQ(choice.service, "svc");

    // Track just reports the choice, so the command is run here. Passing choice.service puts
    // %picked in svc's scope, and the lookup with an empty service below must therefore fail.
    EXPECT_EQ(doc->ExecuteWithArgs(choice.command, {}, choice.service, nullptr, 0), SCRIPT_OK);
    std::string value;
    EXPECT_TRUE(doc->GetVarTable().GetVariable("%picked", "svc", value));
    EXPECT_EQ(value, "svc-item");
    EXPECT_FALSE(doc->GetVarTable().GetVariable("%picked", "", value));
}

TEST(ScriptPopupMenuView, NothingChosen)
{
    CUserPopupMenu menu;
    CPopupChoice choice;
    // nothing built: nothing to show
    EXPECT_FALSE(TrackUserPopupMenu(menu, 10, 10, nullptr, choice));
    // A line without a colon gives no item, so the menu counts as empty and the call returns
    // without waiting for anyone.
    menu.Build("junk only", nullptr, nullptr);
    EXPECT_FALSE(TrackUserPopupMenu(menu, 10, 10, nullptr, choice));

    // shown and dismissed with Escape
    menu.Build("a:/a", nullptr, nullptr);
    int shown = 0;
    CDialogWatcher<QMenu> person([&](QMenu* m) {
        ++shown;
        Press(m, Qt::Key_Escape);
    });
    EXPECT_FALSE(TrackUserPopupMenu(menu, 10, 10, nullptr, choice));
    EXPECT_EQ(shown, 1);
    // The same choice object went through the three calls, and none of them may leave an id in it.
    EXPECT_EQ(choice.id, 0u);
}

TEST(ScriptPopupMenuView, TheDeepestSubmenusAScriptMayBuild)
{
    std::string own;
    // The number of leading dots is the depth: "l0:/x", ".l1:/x", "..l2:/x". Each line nests under
    // the one before, giving a single chain down to the limit.
    for (int depth = 0; depth < kMaxPopupDepth; ++depth)
        own += std::string(static_cast<std::size_t>(depth), '.') + "l" + std::to_string(depth) + ":/x\r\n";
    CUserPopupMenu model;
    model.Build(own, nullptr, nullptr);
    QMenu menu;
    FillPopupMenu(menu, model);
    int levels = 0;
    const QMenu* level = &menu;
    // Follows the chain while a level holds exactly one entry that is a submenu. With a limit of
    // 3, l0 and l1 would be submenus and l2 the item, so levels would end at 2.
    while (level->actions().size() == 1 && level->actions()[0]->menu()) {
        ++levels;
        level = level->actions()[0]->menu();
    }
    EXPECT_EQ(levels, kMaxPopupDepth - 1);
    ASSERT_EQ(level->actions().size(), 1);
    CPopupChoice choice;
    ASSERT_TRUE(GetPopupChoice(level->actions()[0], choice));
    EXPECT_EQ(choice.command, "/x");
    EXPECT_EQ(level->actions()[0]->text(), QStringLiteral("l%1").arg(kMaxPopupDepth - 1));
}

// A window's popup menu is open while its frame is closed by another program (the DDE
// disconnect topic), and the document goes with the frame: the menu ends at once with no
// choice, nothing of the frame is touched afterwards, and the other frame's menus work.
TEST(ScriptPopupMenuView, MenuOpenWhileItsFrameGoesChoosesNothing)
{
    ScopedVeloraHome home;
    CTestApp app;
    CSetting* keeping = app.AddSetting("keeper", false);
    // Set before InitInstance, so the text is there when the frame opens.
    keeping->pm = "Own:%picked = own\r\n";
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_FALSE(app.m_frameList.empty());
    CVeloraView* keeper = app.m_frameList.front();

    struct Case
    {
        const char* what;
        std::function<void(CVeloraView*, CChannel*)> open;
    };
    const Case cases[] = {
        {"channel window, Shift+F10",
         [](CVeloraView* f, CChannel* c) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
             // sendEvent is synchronous: it returns when the menu has ended, by which time the
             // frame may be closing.
             QApplication::sendEvent(f->m_pCmdView->GetTextWindow(c), &key);
         }},
        {"member list",
         [](CVeloraView* f, CChannel* c) {
             CMemberListCtrl* list = f->m_pMemberView->FindList(c);
             ASSERT_NE(list, nullptr);
             list->OpenPopupAt(QPoint(100, 100));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // OpenFrameFor hands the setting to the application's list, or frees it on failure, so the
        // test must not delete it.
        CSetting* s = NewLinkSetting(std::string("going ") + c.what, 6667, "tester");
        s->pm = "Own:%picked = own\r\n";
        s->pmu = "Who:%picked = who $0\r\n";
        // The QPointer turns null when the frame is destroyed; a plain pointer would be left
        // dangling by the close below.
        QPointer<CVeloraView> frame = OpenFrameFor(app, s);
        ASSERT_TRUE(frame);
        CVeloraDoc* doc = frame->GetActiveDocument();
        CChannel* chan = doc->OpenChannelWindow("#a", "#a", TRUE);
        doc->SetCurrentChannel(chan);
        const QPointer<CVeloraDoc> docAlive(doc);

        int shown = 0;
        CDialogWatcher<QMenu> person([&](QMenu*) {
            ++shown;
            // The close is put off by a timer so that it runs in the menu's own loop, after this
            // handler has returned. The captured locals are still alive then, because open has not
            // come back.
            QTimer::singleShot(1, [&] {
                s->EventSwitch.bEXITHideConfirmExitDialog = 1;
                frame->OnFileClose();
            });
        });
        {
            CLoopBound bound;
            // From here on doc and chan may be dangling, so the checks below go through the
            // QPointers and global state.
            c.open(frame, chan);
            EXPECT_FALSE(bound.Hit());
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(NestedLoop::Depth(), 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The objects may be deleted later than the menu ends, so the event loop is run until both
        // pointers are null.
        EXPECT_TRUE(PumpUntil([&] { return frame.isNull() && docAlive.isNull(); }));
    }

    // The other frame's menu still chooses and runs.
    CVeloraDoc* doc = keeper->GetActiveDocument();
    CChannel* chan = doc->OpenChannelWindow("#b", "#b", TRUE);
    doc->SetCurrentChannel(chan);
    CDialogWatcher<QMenu> person([](QMenu* m) {
        Press(m, Qt::Key_Down);
        Press(m, Qt::Key_Return);
    });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(keeper->m_pCmdView->GetTextWindow(chan), &key);
    std::string value;
    // Unlike the first test, nothing is executed by hand: the window's own menu handling has
    // already run the command, in the scope of the empty service.
    EXPECT_TRUE(doc->GetVarTable().GetVariable("%picked", "", value));
    EXPECT_EQ(value, "own");
}

} // namespace
