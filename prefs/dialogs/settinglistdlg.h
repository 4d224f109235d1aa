// The setting list: the user manages the named connection settings and picks the one to
// connect with.
#pragma once

#include <QDialog>
#include <string>

#include "platform/wintypes.h"

class CFrameHost;
class CPrefMessageSink;
class CSetting;
class CSettingList;
class CSettingListWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The folder of the last setting file exported or imported ("" at start, never stored).
extern std::string g_strLastSettingFolder;

// The first free name of a copy of a setting named source: source_copy, source_copy2, ...
std::string MakeCopyName(const CSettingList& list, const std::string& source);

class CSettingListDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_LIST = 1093,
        IDC_UP = 1177,
        IDC_DOWN = 1178,
        IDC_NEW = 1106,
        IDC_MODIFY = 1105,
        IDC_DELETE = 1098,
        IDC_COPY = 1191,
        IDC_EXPORT = 3,
        IDC_IMPORT = 5,
        IDC_NAME = 1103,
        IDC_SERVER = 1094,
        IDC_PORT = 1095,
        IDC_NICK = 1096,
        IDC_PASSWORD = 1111,
        IDC_CHANNELS = 1101,
        IDC_AUTOCONNECT = 1189,
    };

    // pOpenFlag, when given, is set to 1 when the dialog opens; its owner clears it.
    explicit CSettingListDlg(CSettingList* pList, int* pOpenFlag = nullptr, QWidget* parent = nullptr);
    ~CSettingListDlg() override;

    // 1 with m_nSelected the setting to connect with, 0 when connect was asked with nothing
    // selected, IDCANCEL after Close (which saves the list first).
    int DoModal();
    void RefillList();

    void OnNew();
    void OnModify();
    void OnDelete();
    void OnCopy();
    void OnUp();
    void OnDown();
    void OnClose();
    void OnExport();
    void OnImport();
    void OnSelchangeList();
    void OnDblclkList();
    void OnOK();
    void OnConnect();

    void reject() override { OnClose(); }
    // Ending the dialog from outside ends its open boxes first, so the loops unwind.
    void done(int r) override;

    int m_nSelected = -1;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pConnect = nullptr;
    // Told of the settings the dialog adds and deletes (automation); may be null.
    CSettingListWatcher* m_pWatcher = nullptr;
    // The frames and their documents; may be null.
    CFrameHost* m_pFrameHost = nullptr;
    // Where the dialog's message boxes go (null: real boxes).
    CPrefMessageSink* m_pMessages = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();
    int CurrentRow() const;
    void SelectRow(int row);
    void EnableSelectionButtons(bool enable);
    void ShowValues(const CSetting* pSetting);
    void FocusList();
    // After a nested loop in which settings were deleted: the rows name the listed settings again.
    void FollowList();
    // Adds a setting made here at the end, shows it selected and tells automation.
    void AddAtEnd(CSetting* pSetting, bool bSave);
    void NoteAdded(CSetting* pSetting);

    CSettingList* m_pSettingList;
    int* m_pOpenFlag;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pModify;
    QPushButton* m_pDelete;
    QPushButton* m_pCopy;
    QPushButton* m_pExport;
    QLineEdit* m_pName;
    QLineEdit* m_pServer;
    QLineEdit* m_pPort;
    QLineEdit* m_pNick;
    QLineEdit* m_pPassword;
    QPlainTextEdit* m_pChannels;
    QLabel* m_pAutoConnect;
};
