#include "ui/dialogs/dialogutil.h"

#include <QInputDialog>
#include <QMessageBox>

bool AskTextLine(QWidget* parent, const std::string& prompt, std::string& text)
{
    QInputDialog box(parent);
    box.setWindowTitle(QStringLiteral("Velora"));
    box.setLabelText(DlgQ(prompt));
    box.setTextValue(DlgQ(text));
    if (box.exec() != QDialog::Accepted)
        return false;
    text = DlgS(box.textValue());
    return true;
}

void ShowDialogMessage(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velora"), DlgQ(text), QMessageBox::Ok, parent);
    box.exec();
}
