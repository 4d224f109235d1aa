// The channel view: one row per open window of the connection (channels, private talks, DCC
// chats, the console) with the columns of the frame's setting, sorted by a key the user picks.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/viewhint.h"
#include "platform/wintypes.h"
#include "script/tables/scriptpopup.h"
#include "ui/views/listctrl.h"
#include "ui/views/memberlist.h"

class CChannel;
class CSetting;
class CVeloraDoc;

// The column kinds a channel list shows.
bool IsChannelColumnKind(int kind);

// Each row's item data is the CChannel of its window.
class CChannelListCtrl : public CListCtrl
{
    Q_OBJECT
public:
    explicit CChannelListCtrl(QWidget* parent = nullptr);

    void SetColors(int bUseWindowsColor, COLORREF crText, COLORREF crBack, bool bRedraw);
    CChannel* GetRowChannel(int row) const { return static_cast<CChannel*>(GetItemData(row)); }
    // The network names of the selected windows; at most nMax (0: all).
    int GetSelectedChannelNames(CStringArray& names, std::size_t nMax = 0) const;

    BOOL BuildPopup();
    void OpenPopupAt(const QPoint& globalPos);
    void OnPopupCommand(UINT nId);
    void RunDoubleClickCommand();

    CVeloraDoc* m_pDoc = nullptr;
    int m_bUseWindowsColor = 1;
    COLORREF m_crBack = static_cast<COLORREF>(-1);
    COLORREF m_crText = static_cast<COLORREF>(-1);
    CUserPopupMenu m_popupMenu;
    // The view picks the key of a clicked column.
    std::function<void(int column)> m_onColumnClick;

protected:
    std::string GetToolTipText(int row) const override;
    void OnDoubleClick() override { RunDoubleClickCommand(); }
    void OnEnterKey() override { RunDoubleClickCommand(); }
    void OnRightButtonDown(const QPoint& pos) override { OpenPopupAt(mapToGlobal(pos)); }
    void OnContextKey() override { OpenPopupAt(mapToGlobal(rect().center())); }
    void OnColumnClick(int column) override
    {
        if (m_onColumnClick)
            m_onColumnClick(column);
    }
};

class CChannelView : public QWidget, public CDocView
{
    Q_OBJECT
public:
    explicit CChannelView(QWidget* parent = nullptr);
    ~CChannelView() override;

    void SetDocument(CVeloraDoc* pDoc);
    void OnUpdate(const CViewHint& hint) override;

    int AddIcon(const QIcon& icon, const std::string& fileName);
    void OnColumnCommand(UINT nId);
    int GetSelectedChannels(CStringArray& names) const;
    // The sort toggle for a key: stored in the setting, then applied.
    void ToggleSort(int nKey);

    void SetupColumns();
    // Index -1 inserts; then the whole list is sorted.
    void SetRow(int index, CChannel* pChannel);
    void RebuildAll();
    void Sort(int nCode);

    static int CompareChannels(const CChannel* a, const CChannel* b, int nCode, const CSetting* pSetting);
    static int NextSortCode(int nKey, int nCode);

    const QFont* m_pFont = nullptr;
    int m_bShowIcons = 1;
    CImageList m_imageList;
    CChannelListCtrl m_list;
    std::vector<std::unique_ptr<CMemberIconEntry>> m_iconNames;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void ApplyStyle(const CSetting* pSetting);
    void ApplyColors(const CSetting* pSetting);
    void SaveWidths(CSetting* pSetting) const;
    CSetting* GetSetting() const;

    CVeloraDoc* m_pDoc = nullptr;
};
