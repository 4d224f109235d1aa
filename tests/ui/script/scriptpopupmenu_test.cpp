// Script popup menus on screen: a frame shows the built menu, a person picks an item of a
// service's submenu with the keyboard, and its command runs for that service.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "script/scriptpopup.h"
#include "script/scriptstatus.h"
#include "script/scriptvartable.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/script/scriptpopupmenu.h"
#include "ui/veloraview.h"

namespace {

void Press(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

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

    doc->GetVarTable().SetVariable("%greet", "", Utf8ToSjis("こんにちは"));
    CScriptPopupTable* table = doc->GetPopupTable(SCRIPT_POPUP_MAIN);
    ASSERT_NE(table, nullptr);
    table->AddPopup("svc", Utf8ToSjis("選ぶ %greet:/set %picked svc-item"));
    CUserPopupMenu menu;
    menu.Build("Own:/set %picked own", table, doc);

    // The top menu: down past the own item and the separator, into the submenu; there the
    // first item is taken.
    QStringList top, sub;
    QRect shownAt;
    CDialogWatcher<QMenu> person([&](QMenu* shown) {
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
    EXPECT_NEAR(shownAt.center().x(), 300, 2);
    EXPECT_EQ(shownAt.top(), 120);
    EXPECT_EQ(choice.id, 2u);
    EXPECT_EQ(choice.service, "svc");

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
    EXPECT_EQ(choice.id, 0u);
}

TEST(ScriptPopupMenuView, TheDeepestSubmenusAScriptMayBuild)
{
    std::string own;
    for (int depth = 0; depth < kMaxPopupDepth; ++depth)
        own += std::string(static_cast<std::size_t>(depth), '.') + "l" + std::to_string(depth) + ":/x\r\n";
    CUserPopupMenu model;
    model.Build(own, nullptr, nullptr);
    QMenu menu;
    FillPopupMenu(menu, model);
    int levels = 0;
    const QMenu* level = &menu;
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

} // namespace
