// The member list of one window: a row per member (or, for a private talk or DCC chat, the own
// nick and the partner), with the columns, icons and sort order of the frame's setting.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/wintypes.h"
#include "script/tables/scriptpopup.h"
#include "settings/members/listcolumninfo.h"
#include "ui/views/listctrl.h"

class CChannel;
class CIrcUser;
class CSetting;
class CVeloraDoc;

// The file an image of an image list was loaded from, index for index.
class CMemberIconEntry
{
public:
    explicit CMemberIconEntry(const std::string& fileName = std::string()) : m_strFileName(fileName) {}
    virtual ~CMemberIconEntry() = default;
    std::string m_strFileName;
};

// A row's own data: the nick as shown ("@" in front for an operator) and its user record. The
// record is looked up again before every sort, so a user the table dropped is never read.
class CMemberListItem
{
public:
    virtual ~CMemberListItem() = default;
    std::string m_strNick;
    CIrcUser* m_pUser = nullptr;
};

// The visible columns of a descriptor list that show something in this kind of list: the
// descriptor's index for each column, in column order.
// The column kinds a member list shows.
bool IsMemberColumnKind(int kind);

std::vector<int> ShownColumnDescriptors(const CColumnList& columns, std::size_t maxCount, bool (*known)(int kind));

class CMemberListCtrl : public CListCtrl
{
    Q_OBJECT
public:
    CMemberListCtrl(CVeloraDoc* pDoc, CChannel* pChannel, QWidget* parent = nullptr);
    ~CMemberListCtrl() override;

    // Index -1 inserts; the row's index, -1 when no row was made.
    int SetRow(const std::string& text, int index, CIrcUser* pUser);
    // Finds the row of the nick, also under the "@" form, to which the text then changes.
    int FindRow(std::string& text) const;
    BOOL DeleteRow(int index);
    BOOL DeleteAllRows();
    void SetupColumns();
    void SetViewStyle(int bReport);
    void SetColors(int bUseWindowsColor, COLORREF crText, COLORREF crBack, bool bRedraw);
    void Sort(int nCode);
    void FillPrivate();
    // Brings the rows in line with the channel's member names, keeping the rows that match.
    void SyncMembers();
    // All rows again: the members of a channel, or the two of a private talk.
    void Refill();
    // The sort toggle for a key: stored in the setting, then applied.
    void ToggleSort(int nKey);
    // The nicks of the selected rows, one "@" then one "+" removed; at most nMax (0: all).
    int GetSelectedNicks(CStringArray& nicks, std::size_t nMax = 0) const;

    // The right-click menu, built from the setting's lines and the scripts' user popups.
    BOOL BuildPopup();
    void OpenPopupAt(const QPoint& globalPos);
    void OnPopupCommand(UINT nId);
    void RunDoubleClickCommand();
    void DropFile(const QString& localPath, const QPoint& pos);

    static int CompareItems(const CMemberListItem* a, const CMemberListItem* b, int nCode);
    // The sort code after a click on the key's column.
    static int NextSortCode(int nKey, int nCode);

    CVeloraDoc* m_pDoc;
    CChannel* m_pChannel;
    CUserPopupMenu m_popupMenu;
    std::list<std::unique_ptr<CMemberListItem>> m_rows;
    int m_bNeedSort = 0;
    COLORREF m_crBack = static_cast<COLORREF>(-1);
    COLORREF m_crText = static_cast<COLORREF>(-1);
    int m_bUseWindowsColor = 1;

protected:
    std::string GetToolTipText(int row) const override;
    void OnDoubleClick() override { RunDoubleClickCommand(); }
    void OnEnterKey() override { RunDoubleClickCommand(); }
    void OnRightButtonDown(const QPoint& pos) override;
    void OnContextKey() override;
    void OnColumnClick(int column) override;
    void OnDropFiles(const QStringList& files, const QPoint& pos) override;

private:
    CSetting* GetSetting() const;
    bool IsPrivateList() const;
};
