// The setting list: the user picks the setting to connect.
#pragma once

#include <QDialog>

#include "platform/wintypes.h"

class CSettingList;
class CSettingListWatcher;
class QListWidget;
class QPushButton;

class CSettingListDlg : public QDialog
{
    Q_OBJECT
public:
    // pOpenFlag, when given, is 1 while the dialog is open.
    explicit CSettingListDlg(CSettingList* pList, int* pOpenFlag = nullptr, QWidget* parent = nullptr);

    // IDOK with the chosen list index in m_nSelected, else IDCANCEL.
    int DoModal();
    void RefillList();

    int m_nSelected = -1;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pConnect = nullptr;
    // Told of the settings the dialog adds and deletes (automation); may be null.
    CSettingListWatcher* m_pWatcher = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();

    CSettingList* m_pSettingList;
    int* m_pOpenFlag;
};
