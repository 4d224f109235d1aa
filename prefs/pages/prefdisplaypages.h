// The colour and style pages of the display sheet.
#pragma once

#include <array>

#include "prefs/sheet/prefpage.h"

class CColorButton;
class QCheckBox;
class QComboBox;

// Keeps its own copy of each value it edits, so a setting is untouched until SaveTo is called on
// it.
class CPrefDisplayColor : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_USEWINDOWSCOLOR = 1185,
        IDC_TEXTCOLOR = 1187,
        IDC_BACKCOLOR = 1177,
        IDC_USETIMESTAMP = 1144,
        IDC_TIMECOLOR = 1050,
        IDC_USENICKCOLOR = 1106,
        IDC_NICKCOLOR = 1108,
        IDC_KINDS = 1007,
        IDC_KINDUSE = 1182,
        IDC_KINDCOLOR = 1184,
        IDC_USEDEFAULTCOLOR = 1111,
        IDC_DEFAULTCOLOR = 1110,
    };

    explicit CPrefDisplayColor(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    BOOL OnSetActive() override;

    void OnSelchangeKind();
    void OnClickKindUse();
    void OnClickEnable();

    // One message kind's colour and use flag, as the page keeps them.
    struct Kind
    {
        // Points at a literal in the table of kinds; not owned.
        const char* name;
        // The colour button writes here through a pointer while this kind is selected.
        COLORREF cr;
        int bUse;
    };
    // Has to equal the number of rows in kKindPlaces.
    static constexpr int kKinds = 12;
    // Filled by the constructor. The button keeps the address of an element, so the storage must
    // not move while the page lives.
    std::array<Kind, kKinds> m_kinds;
    // Index into m_kinds, or -1 when no kind is chosen; test it before indexing.
    int m_nKind = -1;

    int m_bUseWindowsColor = 0, m_bUseTimestamp = 0, m_bUseNickColor = 0, m_bUseDefaultColor = 0;
    COLORREF m_crText = 0, m_crBackground = 0, m_crTime = 0, m_crNick = 0, m_crDefault = 0;
    // Mirrors the bUse flag of the chosen kind.
    int m_bKindUse = 0;  // check IDC_KINDUSE

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    void ApplyEnabling();

    // These are children in the Qt object tree, so the page does not delete them itself.
    CColorButton* m_pText = nullptr;
    CColorButton* m_pBackground = nullptr;
    CColorButton* m_pTime = nullptr;
    CColorButton* m_pNick = nullptr;
    CColorButton* m_pKindColor = nullptr;
    CColorButton* m_pDefault = nullptr;
    QComboBox* m_pKindList = nullptr;
};

class CPrefDisplayStyle : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_INPUTBELOW = 1052,
        IDC_HIDEINITIALMESSAGE = 1126,
        IDC_HIDEJOIN = 1051,
        IDC_HIDECHANNELNAME = 1067,
        IDC_AUTOFREEZE = 1127,
        IDC_IGNOREATTRIBUTES = 1129,
        IDC_TOPMOST = 1128,
        IDC_SYSTEMMENU = 1205,
        IDC_PASTECONFIRM = 1186,
    };

    explicit CPrefDisplayStyle(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    // Has to equal the number of rows in kStyleChecks.
    static constexpr int kChecks = 9;
    // Element i is the state of the check in row i of kStyleChecks.
    std::array<int, kChecks> m_values{};

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
};
