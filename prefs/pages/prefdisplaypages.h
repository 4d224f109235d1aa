// The colour and style pages of the display sheet.
#pragma once

#include <array>

#include "prefs/sheet/prefpage.h"

class CColorButton;
class QCheckBox;
class QComboBox;

class CPrefDisplayColor : public CPrefPage
{
    Q_OBJECT
public:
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
        const char* name;
        COLORREF cr;
        int bUse;
    };
    static constexpr int kKinds = 12;
    std::array<Kind, kKinds> m_kinds;
    int m_nKind = -1;

    int m_bUseWindowsColor = 0, m_bUseTimestamp = 0, m_bUseNickColor = 0, m_bUseDefaultColor = 0;
    COLORREF m_crText = 0, m_crBackground = 0, m_crTime = 0, m_crNick = 0, m_crDefault = 0;
    int m_bKindUse = 0;  // check 1182

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    void ApplyEnabling();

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
    explicit CPrefDisplayStyle(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    static constexpr int kChecks = 9;
    std::array<int, kChecks> m_values{};

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
};
