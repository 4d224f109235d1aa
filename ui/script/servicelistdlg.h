// The service list of a connection setting: its script files in load order, which are on, the
// text of each and of the common script, new files, and offering one over DCC.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "platform/wintypes.h"

class CVeloraDoc;
class QListWidget;

class CServiceListDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_LIST = 1188,
        IDC_NEW = 1106,
        IDC_EDIT = 1120,
        IDC_ADD = 1100,
        IDC_DELETE = 1098,
        IDC_SEND = 1099,
        IDC_UP = 1177,
        IDC_DOWN = 1178,
        IDC_EDIT_COMMON = 1121,
    };

    // document: where variable changes and the DCC send go; may be null.
    explicit CServiceListDlg(CVeloraDoc* document, QWidget* parent = nullptr);

    // The opener fills the files and states first; on IDOK the three lists hold the result.
    int DoModal();

    CStringList m_files;    // full paths, Shift-JIS
    CStringList m_names;
    CStringList m_states;   // "on" / "off"
    std::string m_strCommonPath;

    void OnAdd();
    void OnDelete();
    void OnEdit();
    void OnNew();
    void OnSend();
    void OnEditCommon();
    void OnUp();
    void OnDown();
    void SaveChecks();

private:
    enum class EPass { Repeat, Done, Cancelled };
    void OnInitDialog();
    void FillList(int select);
    int SelectedRow() const;
    EPass EditPass(std::string& path, std::string& name, std::string& body, std::string& vars, int row, bool isNew);
    EPass EditCommonPass(std::string& body, std::string& vars);
    void Message(UINT id);
    bool AskOkCancel(UINT id);
    bool AddServiceFile(const std::string& path);
    // Writes the service file and tells the document of the variables.
    void WriteServiceFile(const std::string& path, const std::string& name, const std::string& body,
                          const std::string& vars);
    void Move(int delta);

    // The document may go (with its frame) while the dialog or one of its questions is open.
    QPointer<CVeloraDoc> m_pDoc;
    QListWidget* m_pList;
};
