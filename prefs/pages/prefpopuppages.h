// The pages of the popup sheet: the menu texts of the main window, the user list and the channel
// list, and the script lines a double click in either list runs. The menu text keeps its caret
// and selection while the focus is elsewhere.
#pragma once

#include <string>

#include "prefs/sheet/prefpage.h"

class QLineEdit;
class QPlainTextEdit;

class CPrefPopupPage : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_TEXT = 1015, IDC_DOUBLECLICK = 1112 };

    void OnKillfocusText();
    void OnSetfocusText();

    std::string m_strText;         // edit IDC_TEXT
    std::string m_strDoubleClick;  // edit IDC_DOUBLECLICK (not on the main window page)
    int m_nSelStart = 0;
    int m_nSelEnd = 0;

protected:
    // doubleClickLabel: the label of edit IDC_DOUBLECLICK, null for a page without it.
    CPrefPopupPage(UINT nIDTemplate, const char* caption, const char* doubleClickLabel, QWidget* parent);
    void DoDataExchange(bool bSave) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void CreateControls();
    const char* m_pszDoubleClickLabel;
    QPlainTextEdit* m_pText = nullptr;
    QLineEdit* m_pDoubleClick = nullptr;
};

class CPrefPopup : public CPrefPopupPage
{
    Q_OBJECT
public:
    explicit CPrefPopup(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    // Blank lines are dropped from the stored text.
    void SaveTo(CSetting* pSetting) const override;
};

class CPrefPopupsUser : public CPrefPopupPage
{
    Q_OBJECT
public:
    explicit CPrefPopupsUser(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
};

class CPrefPopupsChannel : public CPrefPopupPage
{
    Q_OBJECT
public:
    explicit CPrefPopupsChannel(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
};
