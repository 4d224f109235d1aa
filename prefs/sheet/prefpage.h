// A page of a preference sheet or of the wizard: it owns copies of the values of one group of a
// setting, moves them between its controls and its members (UpdateData), and between its members
// and a setting (LoadFrom, SaveTo). The values and their checks live in the members, so they run
// without the page ever being shown.
#pragma once

#include <QWidget>
#include <initializer_list>
#include <string>

#include "platform/wintypes.h"
#include "prefs/prefmessagesink.h"
#include "ui/dialogs/dialogutil.h"

class CSetting;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class CPropertySheet;

class CPrefPage : public QWidget
{
    Q_OBJECT
public:
    // nIDTemplate is the page's dialog id (its objectName); the caption is its tab text.
    CPrefPage(UINT nIDTemplate, const std::string& caption, QWidget* parent = nullptr);
    ~CPrefPage() override;

    UINT GetTemplateID() const { return m_nIDTemplate; }
    const std::string& GetCaption() const { return m_strCaption; }

    // Copy the page's group of the setting in and out; both do nothing without a setting and
    // neither marks the setting changed.
    virtual void LoadFrom(const CSetting* pSetting);
    virtual void SaveTo(CSetting* pSetting) const;

    // TRUE: controls into members; FALSE: members into controls. FALSE before the page was first
    // shown does nothing: its controls are filled when it is first shown.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The sheet shows the page / leaves it. A FALSE kill-activation keeps the page current.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    // OK or Cancel of the sheet ended the run.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    // Called once, the first time the page is shown, before its controls are filled.
    virtual void OnInitDialog() {}
    bool IsInitialized() const { return m_bInitialized; }

    void SetMessageSink(CPrefMessageSink* sink) { m_pMessages = sink; }
    CPrefMessageSink* GetMessageSink() const { return m_pMessages; }
    int MessageBox(UINT nID, std::initializer_list<std::string_view> args = {}, UINT type = MB_OK | MB_ICONEXCLAMATION);

    // The sheet the page is on, or null.
    CPropertySheet* GetParentSheet() const { return m_pSheet; }
    void SetParentSheet(CPropertySheet* sheet) { m_pSheet = sheet; }

    // Makes sure OnInitDialog ran and the controls show the members.
    void EnsureInitialized();

protected:
    // Moves every value between its control and its member, in the direction given.
    virtual void DoDataExchange(bool bSave) { (void)bSave; }

private:
    UINT m_nIDTemplate;
    std::string m_strCaption;
    bool m_bInitialized = false;
    // Set while the page exchanges its data: a control's change signal then reads nothing back.
    bool m_bExchanging = false;
    CPrefMessageSink* m_pMessages = nullptr;
    CPropertySheet* m_pSheet = nullptr;
};

// Data exchange between a control and a member, in the direction given.
void DDX_Text(bool bSave, QLineEdit* edit, std::string& value);
// Multi-line text: the member keeps CR LF between lines.
void DDX_Text(bool bSave, QPlainTextEdit* edit, std::string& value);
void DDX_Text(bool bSave, QComboBox* combo, std::string& value);
void DDX_Check(bool bSave, QAbstractButton* check, int& value);
// A radio group as the 0-based index of its checked button, -1 for none.
void DDX_Radio(bool bSave, std::initializer_list<QAbstractButton*> buttons, int& value);

// Trims blanks (white space) from both ends.
std::string TrimBlanks(const std::string& text);
// A decimal number as the C runtime's atoi reads it: leading blanks, a sign, digits; 0 without.
int ParseDecimal(const std::string& text);
std::string FormatDecimal(int value);
