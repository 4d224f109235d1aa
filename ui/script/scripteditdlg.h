// The script edit dialog (one script file as path, service name, body and variable lines) and
// the script install dialog (a script set's description before it is downloaded).
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;

class CScriptEditDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_NAME = 1191, IDC_PATH = 1192, IDC_BODY = 1194, IDC_VARS = 1016 };

    explicit CScriptEditDlg(QWidget* parent = nullptr);

    void SetTexts(const std::string& path, const std::string& name, const std::string& body,
                  const std::string& vars);
    // The same with the path and the name shown but not editable.
    void SetTextsReadOnly(const std::string& path, const std::string& name, const std::string& body,
                          const std::string& vars);
    // IDOK with the texts read back, IDCANCEL.
    int DoModal();
    void OnAlignBraces();

    // Shift-JIS, as every text here.
    std::string m_strPath, m_strName, m_strBody, m_strVars;
    int m_bFixed = 0;

private:
    QLineEdit* m_pName;
    QLineEdit* m_pPath;
    QPlainTextEdit* m_pBody;
    QPlainTextEdit* m_pVars;
};

class CScriptInstallDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_SET_NAME = 1191,
        IDC_AUTHOR = 1211,
        IDC_FILES = 1194,
        IDC_HOSTS = 1198,
        IDC_MAIL = 1193,
        IDC_VERSION = 1195,
        IDC_DATE = 1196,
        IDC_DESCRIPTION = 1197,
    };

    explicit CScriptInstallDlg(QWidget* parent = nullptr);
    int DoModal();

    std::string m_strSetName, m_strAuthor, m_strFiles, m_strMail, m_strVersion, m_strDate, m_strDescription;
    // The hosts the files come from, one a line.
    std::string m_strHosts;
};
