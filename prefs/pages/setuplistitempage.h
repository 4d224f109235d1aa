// The display item pages: how the member list (user window) and the channel list show their
// entries, and which columns in which order. Each remembers whether its last SaveTo changed the
// options or the items, so that only those views are refreshed.
#pragma once

#include "prefs/sheet/prefpage.h"
#include "settings/members/listcolumninfo.h"

class QListWidget;
class QPushButton;
class QRadioButton;

class CSetupListItemPage : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_USERICON = 1199,
        IDC_CHANNELICON = 1202,
        IDC_AUTOSORT = 1129,
        IDC_USERLISTMODE = 1200,
        IDC_CHANNELLISTMODE = 1203,
        IDC_DETAILMODE = 1214,
        IDC_ITEMS = 1196,
        IDC_UP = 1177,
        IDC_DOWN = 1178,
    };

    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    BOOL OnKillActive() override;
    void OnOK() override;

    void OnUp();
    void OnDown();
    void UpdateButtons();
    void EnsureSelection();

    int m_bUseIcon = 0;
    int m_bAutoSort = 0;  // the user window only
    int m_nViewMode = 0;  // 0 list, 1 detail
    CColumnList m_items;
    mutable BOOL m_bOptionsChanged = FALSE;
    mutable BOOL m_bItemsChanged = FALSE;

    QListWidget* GetList() const { return m_pList; }

protected:
    CSetupListItemPage(UINT nIDTemplate, const char* caption, bool bUser, QWidget* parent);
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void CreateControls();
    void FillList();
    void ChecksIntoItems();
    void MoveRow(int from, int to);
    CColumnList& ListOf(CSetting& s) const;
    int& IconOf(CSetting& s) const;
    int& ViewModeOf(CSetting& s) const;

    bool m_bUser;
    std::size_t m_nRows;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDown = nullptr;
    QRadioButton* m_pMode[2] = {};
};

class CSetupListItemUserWindow : public CSetupListItemPage
{
    Q_OBJECT
public:
    explicit CSetupListItemUserWindow(QWidget* parent = nullptr);
};

class CSetupListItemChannelWindow : public CSetupListItemPage
{
    Q_OBJECT
public:
    explicit CSetupListItemChannelWindow(QWidget* parent = nullptr);
};
