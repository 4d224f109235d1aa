// The script detail sheet of a setting: the files that the scripts' HTTP receive may write
// without asking, and the switch that initialises the common script first.
#pragma once

#include <QListWidget>

#include "prefs/sheet/prefpage.h"
#include "prefs/sheet/propertysheet.h"

class CPrefScriptDetail : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_INITGLOBAL = 1211 };

    explicit CPrefScriptDetail(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bInitGlobal = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

// A list box whose horizontal scroll range is set by its owner and only grows.
class CExtentListBox : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    void SetHorizontalExtent(int width);
    int GetHorizontalExtent() const { return m_nExtent; }

protected:
    void updateGeometries() override;

private:
    int m_nExtent = 0;
};

class CPrefScriptHttpFile : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_LIST = 1211, IDC_ADD = 1100, IDC_DELETE = 1098 };

    explicit CPrefScriptHttpFile(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    void OnAdd();
    void OnDelete();
    // Adds the path at the head unless a listed path equals it without regard to case.
    void AddFile(const std::string& path);

    CStringList m_files;
    int m_nMaxExtent = 0;

protected:
    void OnInitDialog() override;

private:
    void FillList();
    void UpdateExtent(const std::string& text);
    CExtentListBox* List() const;
};

// A plain sheet (no apply-to-all): the received-files page first, then the detail page.
class CPrefScriptDetailPropSheet : public CPropertySheet
{
    Q_OBJECT
public:
    explicit CPrefScriptDetailPropSheet(UINT nIDCaption = 0, QWidget* parent = nullptr, UINT iSelectPage = 0);
    void LoadFrom(const CSetting* pSetting) { LoadPagesFrom(pSetting); }
    void SaveTo(CSetting* pSetting) const { SavePagesTo(pSetting); }
};
