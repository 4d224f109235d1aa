// The settings tree page of the Modify sheet: every other group of a setting's preferences as a
// tree, each opening its editor on the setting itself.
#pragma once

#include "prefs/sheet/prefpage.h"

class CFrameHost;
class CSettingList;
class QPushButton;
class QTreeWidget;

// What an entry of the tree opens.
enum class EPrefTreeEditor {
    None,
    General,
    Font,
    Display,
    Keyword,
    EventSwitch,
    Popup,
    ScriptList,
    ScriptInstall,
    ScriptDetail,
    ChannelAlias,
    ChannelNumber,
    IgnoreList,
    Detail,
};

// The tree's fixed table of string ids: each group, then its items, then 0; a further 0 ends it.
extern const UINT kPrefTreeTable[];

// The editor of a group or item id and the page it opens on (a group stands for its first item);
// None for an id that is not in the table.
EPrefTreeEditor FindPrefTreeEditor(UINT nID, int& nPage);

class CPrefOthers : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_TREE = 1190, IDC_OPEN = 1177 };

    explicit CPrefOthers(QWidget* parent = nullptr);

    void FillTree();
    void OnOpen();
    // Whether an editor stored into the setting since the page was made: the sheet's Cancel
    // then keeps it.
    bool HasStored() const { return m_bStored; }

    // The edited setting's index in the list (-1 until the caller sets it), the list and the
    // frames; without them OnOpen does nothing.
    int m_nIndex = -1;
    CSettingList* m_pSettingList = nullptr;
    CFrameHost* m_pFrameHost = nullptr;
    QTreeWidget* m_pTree = nullptr;

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // After an editor stored something: the sheet's Cancel becomes Close.
    void CancelToClose();
    QPushButton* m_pOpen = nullptr;
    bool m_bStored = false;
};
