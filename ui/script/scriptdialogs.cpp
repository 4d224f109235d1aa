/*
 * Runs the modal file, folder and message dialogs for scripts and turns each result into a string.
 * The two path dialogs differ in their setup and share RunPathDialog, which returns a Shift-JIS
 * path or a fixed word. The message box maps its type to buttons and the clicked button back to a
 * word. Both routes go through NestedLoop, which also reports a dialog that was cut short.
 */
#include "ui/script/scriptdialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "script/scripthost.h"

namespace {

// The answer of a path dialog; a dialog cut by its parent's going is cancelled.
std::string RunPathDialog(QFileDialog& dialog)
{
    if (NestedLoop::ExecDialog(dialog).code != QDialog::Accepted)
        return "cancel";
    // value(0) gives an empty string when nothing is selected, which becomes "null" below.
    const QString path = dialog.selectedFiles().value(0);
    return path.isEmpty() ? std::string("null") : LocalPathToSjis(path.toStdString());
}

} // namespace

std::string ScriptFileDlg(QWidget* parent, const std::string& title)
{
    // Relative names of scripts are relative to the data folder, so the dialog starts there.
    QFileDialog dialog(parent, SjisToQString(title), SjisPathToQString(GetDataFolder()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet, so the answer is no proof that there is
    // such a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("All File(*.*) (*)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    return RunPathDialog(dialog);
}

std::string ScriptDirDlg(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return RunPathDialog(dialog);
}

std::string ScriptMsgBox(QWidget* parent, const std::string& text, int type)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (type) {
    case 2:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case 3:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case 4:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    default:
        break;
    }
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), SjisToQString(text), buttons,
                    parent);
    // Escape and the window's close button count as a click on this button: type 2 then answers
    // "no", types 3 and 4 "cancel", type 1 "ok".
    box.setEscapeButton(escape);
    // A box cut by its parent's going answers as one closed without a click.
    if (NestedLoop::ExecDialog(box).cut)
        return ClosedMessageBoxAnswer(type);
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return "yes";
    case QMessageBox::No:
        return "no";
    case QMessageBox::Cancel:
        return "cancel";
    default:
        return "ok";
    }
}
