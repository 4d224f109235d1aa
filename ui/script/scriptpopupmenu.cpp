#include "ui/script/scriptpopupmenu.h"

#include <QAction>
#include <QMenu>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "script/tables/scriptpopup.h"

namespace {

// The action's data: id, command and service, the texts as their Shift-JIS bytes.
QVariant ChoiceData(const CUserPopupItem& item)
{
    return QVariantList{QVariant(item.id), QByteArray::fromStdString(item.command),
                        QByteArray::fromStdString(item.service)};
}

void FillLevel(QMenu& menu, const CUserPopupSubmenu& level)
{
    for (const CUserPopupItem* item : level.entries) {
        if (item->IsSubmenu()) {
            QMenu* sub = menu.addMenu(SjisToQString(item->label));
            FillLevel(*sub, *item->submenu);
        } else if (item->IsSeparator()) {
            menu.addSeparator();
        } else {
            menu.addAction(SjisToQString(item->label))->setData(ChoiceData(*item));
        }
    }
}

} // namespace

void FillPopupMenu(QMenu& menu, const CUserPopupMenu& model)
{
    if (const CUserPopupSubmenu* root = model.GetRootMenu())
        FillLevel(menu, *root);
}

BOOL GetPopupChoice(const QAction* action, CPopupChoice& choice)
{
    if (!action)
        return FALSE;
    const QVariantList data = action->data().toList();
    if (data.size() != 3)
        return FALSE;
    choice.id = data[0].toUInt();
    choice.command = data[1].toByteArray().toStdString();
    choice.service = data[2].toByteArray().toStdString();
    return choice.id != 0;
}

BOOL TrackUserPopupMenu(const CUserPopupMenu& model, int x, int y, QWidget* parent, CPopupChoice& choice)
{
    // The menu is owned here: a parent that goes while it is open must not take it along.
    QMenu menu;
    if (parent)
        menu.setFont(parent->font());
    FillPopupMenu(menu, model);
    if (menu.isEmpty())
        return FALSE;
    // The menu is not the window's child: it ends when the window goes.
    CLoopScope scope;
    scope.Watch(kLoopOwner, parent);
    QAction* chosen = nullptr;
    NestedLoop::ExecMenu(menu, QPoint(x - menu.sizeHint().width() / 2, y), chosen);
    if (scope.IsGone())
        return FALSE;
    // Copied out of the action at once: the model may be built again by what the choice runs.
    return GetPopupChoice(chosen, choice);
}
