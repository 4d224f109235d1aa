// Runs a preference sheet as a person would: shown modally, its tabs clicked, its OK pressed.
#pragma once

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "prefs/sheet/propertysheet.h"
#include "tests/app/apptestutil.h"

// Clicks the tab of page `index`.
inline void ClickTab(CPropertySheet* sheet, int index)
{
    QTabBar* bar = sheet->GetTabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Shows the sheet, visits every page from the last to the first (so each is filled from its
// members), then runs `act` on the sheet and, unless act ended it, presses OK. Returns DoModal's result.
inline int RunSheet(CPropertySheet& sheet, const std::function<void(CPropertySheet*)>& act = {})
{
    CDialogWatcher<CPropertySheet> watcher([&](CPropertySheet* s) {
        for (int i = s->GetPageCount() - 1; i >= 0; --i)
            ClickTab(s, i);
        if (act)
            act(s);
        if (s->isVisible())
            QTest::mouseClick(s->GetOKButton(), Qt::LeftButton);
    });
    return sheet.DoModal();
}

// Types at the end of an edit, as a person clicking into it and typing would.
template <class Edit>
void TypeAtEnd(Edit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}
