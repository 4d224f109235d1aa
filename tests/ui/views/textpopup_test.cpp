// The user popup of a channel window: opened with the right button, Shift+F10 or the menu key,
// built from the setting's lines and the loaded scripts' /PopupMain items; the chosen item runs
// for its service with the selected text as its argument.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "script/tables/scriptvartable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdview.h"

namespace {

QStringList Texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

std::string Var(CVeloraDoc* doc, const std::string& service)
{
    std::string value;
    return doc->GetVarTable().GetVariable("%picked", service, value) ? value : "<unset>";
}

TEST(TextPopup, AChosenItemRunsForItsServiceWithTheSelection)
{
    ScopedVeloraHome home;
    {
        QFile f(QString::fromStdString(home.str() + "/pop.vsf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("/Service Pop\r\n{\r\n/PopupMain\r\n{\r\nTake:%picked = svc $0\r\n}\r\n}");
    }
    CTestApp app;
    CSetting* setting = app.AddSetting("net", false);
    setting->pm = "Own:%picked = own $0\r\n";
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_FALSE(app.m_frameList.empty());
    CVeloraView* frame = app.m_frameList.front();
    frame->resize(640, 480);
    frame->show();
    CVeloraDoc* doc = frame->GetActiveDocument();
    ASSERT_TRUE(doc->AddScript(home.str() + "/pop.vsf"));
    ASSERT_TRUE(doc->EnableScript("Pop"));
    CChannel* chan = doc->OpenChannelWindow("#a", "#a", TRUE);
    doc->SetCurrentChannel(chan);
    CChannelText* w = frame->m_pCmdView->GetTextWindow(chan);
    ASSERT_NE(w, nullptr);
    w->AppendText("hello world\r\n");
    // The line begins with its time stamp: select the word itself.
    std::string text(static_cast<std::size_t>(w->OnGetTextLength()) + 1, '\0');
    text.resize(static_cast<std::size_t>(w->OnGetText(text.data(), static_cast<int>(text.size()))));
    const int at = static_cast<int>(text.find("hello"));
    ASSERT_GE(at, 0);
    w->SetSel(at, at + 5);

    const QPoint click = w->viewport()->rect().center() + QPoint(30, -20);
    const QPoint centre = w->viewport()->mapToGlobal(w->viewport()->rect().center());
    const struct Case
    {
        const char* what;
        std::function<void()> open;
        std::vector<int> keys; // in the top menu; Right opens the submenu, whose first item is taken
        QPoint at;             // where the menu's top edge is centred
        const char* service;
        const char* picked;
    } cases[] = {
        {"right button, the script's item",
         [&] { QTest::mousePress(w->viewport(), Qt::RightButton, {}, click); },
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right},
         w->viewport()->mapToGlobal(click),
         "Pop",
         "svc hello"},
        {"Shift+F10, the own item", [&] { QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier); },
         {Qt::Key_Down, Qt::Key_Return}, centre, "", "own hello"},
        {"menu key, dismissed", [&] { QTest::keyClick(w, Qt::Key_Menu); }, {Qt::Key_Escape}, centre, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->GetVarTable().RemoveService("Pop");
        doc->GetVarTable().RemoveService("");
        QStringList top;
        QRect shownAt;
        int shown = 0; // top menus: one per opening
        CDialogWatcher<QMenu> person([&](QMenu* m) {
            if (qobject_cast<QMenu*>(m->parentWidget())) {
                QTest::keyClick(m, Qt::Key_Return);
                return;
            }
            ++shown;
            top = Texts(m);
            shownAt = m->geometry();
            for (int key : c.keys)
                QTest::keyClick(m, static_cast<Qt::Key>(key));
        });
        // Should the keys go astray, the menu still ends.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] {
            while (QWidget* p = QApplication::activePopupWidget())
                p->close();
        });
        bound.start(10000);
        c.open();
        bound.stop();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(top, (QStringList{QStringLiteral("Own"), QStringLiteral("-"), QStringLiteral("Pop")}));
        EXPECT_NEAR(shownAt.center().x(), c.at.x(), 2);
        EXPECT_EQ(shownAt.top(), c.at.y());
        EXPECT_EQ(Var(doc, c.service), c.picked ? c.picked : "<unset>");
        if (*c.service)
            EXPECT_EQ(Var(doc, ""), "<unset>");
    }
}

} // namespace
