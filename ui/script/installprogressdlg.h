// The progress window of a script set's downloads: modeless, without a parent, shown without
// taking the focus, above the other windows.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "script/install/scriptinstallhost.h"

class QLabel;
class QProgressBar;

class CInstallProgressDlg : public QDialog, public CScriptInstallProgress
{
    Q_OBJECT
public:
    // centreOn: the window it opens over, or null.
    explicit CInstallProgressDlg(QWidget* centreOn);

    void Show(const std::string& text) override;
    void SetText(const std::string& text) override;
    void SetProgress(int percent) override;
    void Close() override;

private:
    QPointer<QWidget> m_centreOn;
    QLabel* m_pText;
    QProgressBar* m_pBar;
};
