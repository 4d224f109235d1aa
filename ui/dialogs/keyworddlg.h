// The keyword settings of a connection: the keywords and how a hit is announced.
#pragma once

#include <QDialog>
#include <string>

#include "ui/dialogs/applyall.h"

// Declares a dialog that works on its own copy of the keyword options, so a setting stays
// untouched until SaveSettings is called. The order is LoadSettings, DoModal, then SaveSettings if
// the code was IDOK or IDC_APPLY_ALL. The public fields hold the copy, and ToControls and
// UpdateData move it to and from the controls.
class CSetting;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The ids of the controls (their object names).
enum KeywordDlgControl : int {
    IDC_KEYWORD_LIST = 1024,
    IDC_KEYWORD_BEEP = 1023,
    IDC_KEYWORD_USE_WAVE = 1108,
    IDC_KEYWORD_WAVE = 1109,
    IDC_KEYWORD_BROWSE = 1110,
    IDC_KEYWORD_TEST = 1143,
    IDC_KEYWORD_DEICONIFY = 1054,
    IDC_KEYWORD_RAISE = 1053,
    IDC_KEYWORD_IGNORE_CASE = 1107,
    IDC_KEYWORD_FLASH = 1055,
};

class CKeywordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CKeywordDlg(int bShowApplyAll, QWidget* parent = nullptr);
    ~CKeywordDlg() override;

    void LoadSettings(const CSetting* pSetting);
    void SaveSettings(CSetting* pSetting) const;

    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    void UpdateData();
    void UpdateEnabling();
    void OnBrowse();
    void OnTest();
    void OnApplyAll();

    // Nonzero shows the apply-all button and lets OnApplyAll act; 0 does neither.
    int m_bShowApplyAll;
    QPushButton* m_btnApplyAll;
    QCheckBox* m_btnUseWave;
    QPushButton* m_btnBrowse;
    QLineEdit* m_editWave;
    int m_bBeep = 0;
    std::string m_strKeywords; // one per line, CR LF between
    int m_bDeiconify = 0;
    int m_bRaise = 0;
    int m_bIgnoreCase = 0;
    int m_bUseWave = 0;
    std::string m_strWaveFile;
    int m_bFlash = 0;
    QPushButton* m_btnTest;
    // Replaces the window title when not empty; read in OnInitDialog, so it has to be set before
    // DoModal.
    std::string m_strCaption;

private:
    void ToControls();
    QCheckBox* m_checkBeep;
    QPlainTextEdit* m_editKeywords;
    QCheckBox* m_checkDeiconify;
    QCheckBox* m_checkRaise;
    QCheckBox* m_checkIgnoreCase;
    QCheckBox* m_checkFlash;
};
