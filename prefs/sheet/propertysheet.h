// Our property sheet: a dialog with one tab per page, OK and Cancel and no Apply. Leaving a page
// asks it first (OnKillActive); a page that refuses stays current, for a tab change and for OK.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CPrefPage;
class CSetting;
class CPrefMessageSink;
class QPushButton;
class QTabWidget;

class CPropertySheet : public QDialog
{
    Q_OBJECT
public:
    // nIDCaption: the string resource of the caption (0: none); iSelectPage: the page shown first.
    explicit CPropertySheet(UINT nIDCaption = 0, QWidget* parent = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // The sheet does not own the pages' lifetime order: pages are usually members of the derived
    // sheet; they become children of the tab widget.
    void AddPage(CPrefPage* page);
    // Takes the page off the sheet without asking it anything.
    void RemovePage(CPrefPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPrefPage* GetPage(int index) const;
    CPrefPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Before the run: the page shown first; during it: switches page when the current one agrees.
    BOOL SetActivePage(int index);

    void SetTitle(const std::string& title);
    // LoadFrom / SaveTo of every page with the same setting.
    void LoadPagesFrom(const CSetting* pSetting);
    void SavePagesTo(CSetting* pSetting) const;
    // Gives every page the sink (null: real message boxes).
    void SetMessageSink(CPrefMessageSink* sink);

    // IDOK, IDCANCEL or the result given to EndDialog; IDCANCEL when the run was cut short.
    int DoModal();
    void EndDialog(int nResult);

    QTabWidget* GetTabControl() const { return m_pTabs; }
    QPushButton* GetOKButton() const { return m_pOK; }
    QPushButton* GetCancelButton() const { return m_pCancel; }

protected:
    // Runs once, when the sheet first shows, after the first page was activated.
    virtual BOOL OnInitDialog();
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

    virtual void OnOK();
    virtual void OnCancel();

private:
    void OnTabChanged(int index);
    void FitPages();
    void ActivateStartPage();

    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
    std::vector<CPrefPage*> m_pages;
    int m_nStartPage = 0;
    int m_nCurrent = -1;
    int m_nResult = IDCANCEL;
    bool m_bInitDone = false;
    bool m_bDialogInitDone = false;
    bool m_bSwitching = false;
    bool m_bEnding = false;
};
