// The URLs caught in a connection, newest first, with the text they came in.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <string>

#include "document/veloradoc.h"

class CRichVelora;
class CSetting;
class QLabel;
class QListWidget;
class QPushButton;

// The ids of the controls (their object names).
enum UrlListDlgControl : int {
    IDC_URL_LIST = 1027,
    IDC_URL_VIEW = 1057,
    IDC_URL_DELETE = 1058,
    IDC_URL_EDIT = 1067,
    IDC_URL_SAVE = 1066,
    IDC_URL_CONTEXT = 1076,
    IDC_URL_TIME = 1244,
    IDC_URL_FRAME = 1056,
};

class CUrlListDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CUrlListDlg(QWidget* parent = nullptr);
    ~CUrlListDlg() override;

    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    void OnSelChange();
    void OnView();
    void OnDelete();
    void OnEdit();
    void OnSave();

    // List position k stands for document index m_nCount - 1 - k.
    int DocIndexOf(int position) const { return m_nCount - 1 - position; }

    CSetting* m_pSetting = nullptr;
    QPointer<CVeloraDoc> m_pDoc;
    int m_bInitialized = 0;
    QFont m_font;
    CRichVelora* m_text;
    QLabel* m_staticTime;
    QPushButton* m_btnSave;
    QPushButton* m_btnEdit;
    QPushButton* m_btnDelete;
    QPushButton* m_btnView;
    QWidget* m_staticFrame;
    QListWidget* m_list;
    std::string m_strContextLabel;
    int m_nCount = 0;

private:
    // The focused item when it is selected, else the first selected one; -1 for none.
    int ChosenPosition() const;
    void SetContextLabel(const std::string& text);
    QLabel* m_labelContext;
};
