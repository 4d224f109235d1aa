#include "ui/script/scriptdialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "script/scripthost.h"

namespace {

// The answer of a path dialog; the dialog may go with its parent while it runs.
std::string RunPathDialog(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    const int result = dialog->exec();
    if (!guard)
        return "cancel";
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted)
        return "cancel";
    const QString path = chosen.value(0);
    return path.isEmpty() ? std::string("null") : LocalPathToSjis(path.toStdString());
}

} // namespace

std::string ScriptFileDlg(QWidget* parent, const std::string& title)
{
    // Relative names of scripts are relative to the data folder, so the dialog starts there.
    auto* dialog = new QFileDialog(parent, SjisToQString(title), SjisPathToQString(GetDataFolder()));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All File(*.*) (*)"));
    dialog->setOption(QFileDialog::ReadOnly, false);
    return RunPathDialog(dialog);
}

std::string ScriptDirDlg(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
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
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                                                SjisToQString(text), buttons, parent);
    box->setEscapeButton(escape);
    box->exec();
    if (!box)
        return ClosedMessageBoxAnswer(type);
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    delete box;
    switch (answer) {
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
