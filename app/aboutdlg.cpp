/*
 * Lays out a small box with an icon beside one line of text, then runs it in a nested loop and
 * reduces the outcome to IDOK or IDCANCEL.
 */
#include "app/aboutdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/nestedloop.h"
#include "res/version.h"
#include "platform/wintypes.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("バージョン情報(VELORA)"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                        : QApplication::windowIcon().pixmap(32, 32));
    char text[64];
    // The buffer leaves 47 characters for the version beside the fixed text; a longer one is cut,
    // losing the closing R first.
    std::snprintf(text, sizeof text, "VELORA Version %sR", VELORA_VERSION);
    m_pVersion = new QLabel(QString::fromLatin1(text), this);
    m_pVersion->setObjectName(QStringLiteral("1122"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(m_pVersion, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

int CAboutDlg::DoModal()
{
    // Escape or the window's close button rejects the dialog, so either gives IDCANCEL.
    return NestedLoop::ExecDialog(*this).code == QDialog::Accepted ? IDOK : IDCANCEL;
}
