// The member view: one member list per window of the document, only the current window's
// shown, so each list keeps its rows, selection and scroll position across switches.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "document/viewhint.h"
#include "platform/wintypes.h"
#include "res/commandids.h"
#include "ui/views/listctrl.h"
#include "ui/views/memberlist.h"

class CChannel;
class CVeloraDoc;

// A 16 by 16 icon from a file whose name holds ".ICO" after its first character; a null icon
// otherwise or when it cannot be loaded.
QIcon LoadIconFileIfIco(const std::string& fileName);

class CMemberView : public QWidget, public CDocView
{
    Q_OBJECT
public:
    explicit CMemberView(QWidget* parent = nullptr);
    ~CMemberView() override;

    // Lists for the windows the document has already; null leaves it.
    void SetDocument(CVeloraDoc* pDoc);
    void OnUpdate(const CViewHint& hint) override;

    // The image index for the file: 0 for a null icon, an existing entry's, else a new one.
    int AddUserIcon(const QIcon& icon, const std::string& fileName);
    void PostContextMenu();
    void SetSortColumn(UINT nId);
    int GetSelectedNicks(CStringArray& nicks) const;
    CMemberListCtrl* FindList(const CChannel* pChannel) const;
    bool IsAcceptingFiles() const { return m_bAcceptFiles; }

    CMemberListCtrl* m_pActiveList = nullptr;
    std::vector<std::unique_ptr<CMemberListCtrl>> m_lists;
    std::vector<std::unique_ptr<CMemberIconEntry>> m_iconNames;
    int m_bShowIcons = 1;
    CImageList m_imageList;
    const QFont* m_pFont = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void CreateList(CChannel* pChannel);
    void RemoveList(const CChannel* pChannel);
    void SortIfNeeded(CMemberListCtrl* pList);
    void LayoutActive();
    void ApplyColors(const CSetting* pSetting);

    CVeloraDoc* m_pDoc = nullptr;
    bool m_bAcceptFiles = false;
};
