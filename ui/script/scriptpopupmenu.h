// Script popup menus on screen: a QMenu made from a built CUserPopupMenu, every action carrying
// the command and service of its item.
#pragma once

#include "platform/wintypes.h"

class QAction;
class QMenu;
class QWidget;
class CUserPopupMenu;
struct CPopupChoice;

// Appends the model's top level to the menu: submenus, separators, one action per item.
void FillPopupMenu(QMenu& menu, const CUserPopupMenu& model);
// The item an action of such a menu stands for; FALSE for another action.
BOOL GetPopupChoice(const QAction* action, CPopupChoice& choice);
// Shows the model modally with its top edge at the screen point, centred on x, as a right-click
// menu; TRUE with the chosen item. A model without entries shows nothing.
BOOL TrackUserPopupMenu(const CUserPopupMenu& model, int x, int y, QWidget* parent, CPopupChoice& choice);
