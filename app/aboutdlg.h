// The About box: program icon, the version line and an OK button.
#pragma once

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    int DoModal();

    // Control 1122: "VELORA Version <version>R".
    QLabel* m_pVersion = nullptr;
};
