// The server group editor: a copy of a setting's server list and rotation switch, with the
// setting's current server followed through overwrites and deletes, and the import of the
// servers of a setting file.
#pragma once

#include <QDialog>
#include <string>

#include "platform/wintypes.h"
#include "settings/members/serverlist.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CServerGroupDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_SERVER = 1219,
        IDC_PORT = 1196,
        IDC_ADD = 1100,
        IDC_OVERWRITE = 1225,
        IDC_ROTATE = 1242,
        IDC_LIST = 1221,
        IDC_DELETE = 1098,
        IDC_UP = 1102,
        IDC_DOWN = 1224,
        IDC_IMPORT = 1226,
    };

    explicit CServerGroupDlg(QWidget* parent = nullptr);

    void SetData(const std::string& server, const std::string& port, const CServerList& list, BOOL bRotate);
    void GetData(std::string& server, std::string& port, CServerList& list, BOOL& bRotate) const;

    // IDOK or IDCANCEL.
    int DoModal();

    // Adds the servers of a setting file: [Server], then [Server0], [Server1] ... up to the first
    // one without a server or port, at most 1024.
    void ImportFile(const std::string& path);

    CServerList m_serverList;
    std::string m_strServer;
    std::string m_strPort;
    BOOL m_bRotateServers = 0;
    std::string m_strCurrent;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();
    void UpdateData(bool bSave);
    void FillList();
    void UpdateButtons();
    void OnSelchangeList();
    void OnAdd();
    void OnOverwrite();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnImport();

    QLineEdit* m_pServer;
    QLineEdit* m_pPort;
    QCheckBox* m_pRotate;
    QListWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pOverwrite;
    QPushButton* m_pDelete;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pImport;
    bool m_bInitDone = false;
};
