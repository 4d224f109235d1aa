// The keyword hits of a connection, one at a time with the lines around it.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>

#include "document/veloradoc.h"

class CRichVelora;
class QLabel;
class QPushButton;

// The ids of the controls (their object names).
enum KeywordHitDlgControl : int {
    IDC_HIT_TIME = 1244,
    IDC_HIT_WHERE = 1073,
    IDC_HIT_FRAME = 1071,
    IDC_HIT_OLDER = 1069,
    IDC_HIT_NEWER = 1068,
    IDC_HIT_DELETE = 1070,
    IDC_HIT_JUMP = 1246,
    IDC_HIT_MAIL = 1072,
};

class CKeywordHitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CKeywordHitDlg(QWidget* parent = nullptr);
    ~CKeywordHitDlg() override;

    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    // Shows hit i; false when there is none to show.
    bool ShowHit(int i);
    void OnOlder();
    void OnNewer();
    void OnDelete();
    void OnJump();
    void OnMail();

    QPointer<CVeloraDoc> m_pDoc;
    QFont m_font;
    CRichVelora* m_text;
    QPushButton* m_btnJump;
    QLabel* m_staticTime;
    QPushButton* m_btnDelete;
    QPushButton* m_btnClose;
    QLabel* m_staticWhere;
    QPushButton* m_btnOlder;
    QPushButton* m_btnNewer;
    QWidget* m_staticFrame;
    int m_bInitialized = 0;
    int m_nIndex = 0;

private:
    void FireKeywordButton(const CHitRecord& hit);
};

// The context of a hit in a text control: the lines before, the hit line bold, the lines after.
void ShowHitContext(CRichVelora& text, const CHitRecord& hit);
