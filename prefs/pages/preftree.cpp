/*
 * This page shows the setting groups as a tree and opens the editor of the chosen node on one
 * setting. A single zero-separated table drives both the building of the tree and the lookup from
 * a node's id to its editor and page. OnOpen runs that editor in a modal loop and, on OK, writes
 * the result into the setting, then tells the setting's document about it where the editor calls
 * for that. It does nothing until the setting index, setting list and frame host are set.
 */
#include "prefs/pages/preftree.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "document/veloradoc.h"
#include "document/viewhint.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/sheet/prefpropsheets.h"
#include "prefs/sheet/propertysheet.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "ui/dialogs/channelaliasdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keyworddlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"

namespace {

// Ties a group's title id to its editor. Child nodes need no entry, since they open their group's
// editor at another page.
struct CTreeGroup
{
    UINT nID;
    EPrefTreeEditor editor;
};

constexpr CTreeGroup kGroups[] = {
    {IDS_TITLE_GENERAL, EPrefTreeEditor::General},
    {IDS_FONT, EPrefTreeEditor::Font},
    {IDS_TITLE_DISPLAY, EPrefTreeEditor::Display},
    {IDS_TITLE_KEYWORD, EPrefTreeEditor::Keyword},
    {IDS_TITLE_EVENT_SWITCH, EPrefTreeEditor::EventSwitch},
    {IDS_TITLE_POPUP, EPrefTreeEditor::Popup},
    {IDS_SCRIPT_LIST, EPrefTreeEditor::ScriptList},
    {IDS_SCRIPT_INSTALL, EPrefTreeEditor::ScriptInstall},
    {IDS_TITLE_SCRIPT_DETAIL, EPrefTreeEditor::ScriptDetail},
    {IDS_TITLE_CHANNEL_ALIAS, EPrefTreeEditor::ChannelAlias},
    {IDS_CHANNEL_NUMBER, EPrefTreeEditor::ChannelNumber},
    {IDS_TITLE_IGNORE_LIST, EPrefTreeEditor::IgnoreList},
    {IDS_TITLE_DETAIL, EPrefTreeEditor::Detail},
};

// A group of kPrefTreeTable without a row in kGroups would give None, and OnOpen would then open
// nothing.
EPrefTreeEditor EditorOfGroup(UINT nID)
{
    for (const CTreeGroup& g : kGroups)
        if (g.nID == nID)
            return g.editor;
    return EPrefTreeEditor::None;
}

// A sheet opened from the tree: the group's title alone, no apply-to-all, the chosen page.
template <class Sheet>
int RunTreeSheet(Sheet& sheet, UINT nTitleID, int nPage, CSetting* pSetting)
{
    // All of this has to be in place before DoModal, which returns only when the sheet is closed.
    sheet.m_bShowApplyAll = 0;
    sheet.SetTitle(LoadString(nTitleID));
    sheet.SetActivePage(nPage);
    sheet.LoadFrom(pSetting);
    return sheet.DoModal();
}

} // namespace

// Each group is its title id, its child ids and a 0; a 0 where the next group would start ends the
// table. A child's position in its group is the page number handed to the sheet, so the children
// have to stand in the order of the sheet's pages. An id may appear only once, because the lookup
// stops at the first match.
const UINT kPrefTreeTable[] = {
    IDS_TITLE_GENERAL, IDS_TREE_USER, IDS_TREE_BROWSER, IDS_TREE_TELEPHONY, IDS_TREE_SYSTEM,
        IDS_TREE_DIRECTORIES, 0,
    IDS_FONT, 0,
    IDS_TITLE_DISPLAY, IDS_TREE_COLOR, IDS_TREE_STYLE, IDS_TREE_USER_WINDOW_STYLE,
        IDS_TREE_CHANNEL_WINDOW_STYLE, 0,
    IDS_TITLE_KEYWORD, 0,
    IDS_TITLE_EVENT_SWITCH, IDS_TREE_JOIN, IDS_TREE_PRIVMSG, IDS_TREE_INVITE, IDS_TREE_MODE,
        IDS_TREE_CONNECT, IDS_TREE_NOTIFY, IDS_TREE_QUIT, 0,
    IDS_TITLE_POPUP, IDS_TREE_MAIN_WINDOW, IDS_TREE_USER_WINDOW, IDS_TREE_CHANNEL_WINDOW, 0,
    IDS_SCRIPT_LIST, 0,
    IDS_SCRIPT_INSTALL, 0,
    IDS_TITLE_SCRIPT_DETAIL, 0,
    IDS_TITLE_CHANNEL_ALIAS, 0,
    IDS_CHANNEL_NUMBER, 0,
    IDS_TITLE_IGNORE_LIST, 0,
    IDS_TITLE_DETAIL, IDS_TREE_SOCKS, IDS_TREE_CHARSET, IDS_TREE_NAT, 0,
    0,
};

// A group title gives page 0, and so does an unknown id, together with None. IDS_TREE_BROWSER is
// the second child of the first group, so it gives General and page 1.
EPrefTreeEditor FindPrefTreeEditor(UINT nID, int& nPage)
{
    nPage = 0;
    for (const UINT* p = kPrefTreeTable; *p; ++p) {
        const UINT group = *p;
        if (group == nID)
            return EditorOfGroup(group);
        // When nothing matches, this loop stops on the group's closing 0, and the outer ++p then
        // steps to the next title. A group without children stops at once.
        for (int page = 0; *++p; ++page)
            if (*p == nID) {
                nPage = page;
                return EditorOfGroup(group);
            }
    }
    return EPrefTreeEditor::None;
}

CPrefOthers::CPrefOthers(QWidget* parent) : CPrefPage(194, Utf8ToSjis("その他の設定"), parent)
{
    auto* box = new QVBoxLayout(this);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QString::number(IDC_TREE));
    m_pTree->setHeaderHidden(true);
    m_pTree->installEventFilter(this);
    box->addWidget(m_pTree, 1);
    m_pOpen = new QPushButton(QString::fromUtf8("開く(&O)"), this);
    m_pOpen->setObjectName(QString::number(IDC_OPEN));
    box->addWidget(m_pOpen, 0, Qt::AlignRight);
    connect(m_pOpen, &QPushButton::clicked, this, &CPrefOthers::OnOpen);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpen(); });
}

void CPrefOthers::OnInitDialog()
{
    FillTree();
}

void CPrefOthers::FillTree()
{
    m_pTree->clear();
    for (const UINT* p = kPrefTreeTable; *p; ++p) {
        auto* group = new QTreeWidgetItem(m_pTree);
        group->setText(0, SjisToQString(LoadString(*p)));
        // OnOpen reads this id back to find the editor; the displayed text plays no part in the
        // lookup.
        group->setData(0, Qt::UserRole, *p);
        // Takes the children up to the group's 0, leaving p where the outer loop expects it.
        while (*++p) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(0, SjisToQString(LoadString(*p)));
            item->setData(0, Qt::UserRole, *p);
        }
    }
}

bool CPrefOthers::eventFilter(QObject* watched, QEvent* e)
{
    // Space opens the node as a double click does. Returning true keeps the key from the tree's
    // own handling.
    if (watched == m_pTree && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        OnOpen();
        return true;
    }
    return CPrefPage::eventFilter(watched, e);
}

// By the time OnOpen calls this, the edit is already in the setting and no longer waits for this
// page to be confirmed.
void CPrefOthers::CancelToClose()
{
    if (CPropertySheet* sheet = GetParentSheet())
        if (QPushButton* cancel = sheet->GetCancelButton())
            cancel->setText(QString::fromUtf8("閉じる"));
}

void CPrefOthers::OnOpen()
{
    // The node also needs a live setting, a current frame and a current tree item; if one is
    // missing, the call ends silently.
    if (m_nIndex < 0 || !m_pSettingList || !m_pFrameHost)
        return;
    CSetting* s = m_pSettingList->GetAt(m_nIndex);
    CVeloraView* frame = m_pFrameHost->GetCurrentFrame();
    const QTreeWidgetItem* item = m_pTree->currentItem();
    if (!s || !frame || !item)
        return;
    int page = 0;
    const EPrefTreeEditor editor = FindPrefTreeEditor(item->data(0, Qt::UserRole).toUInt(), page);
    // The editors run modal loops, inside which the setting may be deleted (by the setting list
    // another program opens meanwhile) or the page go: the editor then ends cancelled and nothing
    // is stored. The document is looked up again after each editor.
    const bool scripts = editor == EPrefTreeEditor::ScriptList || editor == EPrefTreeEditor::ScriptDetail ||
                         editor == EPrefTreeEditor::ScriptInstall;
    // The watches have to be in place before the first modal loop starts. After a loop, s and the
    // page may be touched only once alive() has returned true.
    CLoopScope scope;
    scope.Watch(kLoopSetting, s->Life()).Watch(kLoopOwner, this);
    // Only the script editors are the frame's own.
    if (scripts)
        scope.Watch(kLoopFrame, frame);
    // Local copies, so that code after a modal loop need not read them through a page that may be
    // gone.
    CSettingList* list = m_pSettingList;
    CFrameHost* host = m_pFrameHost;
    // Gives null when something watched is gone as well as when no document is found, so each use
    // tests the result. A setting without a document is still stored; only the updates are left
    // out.
    auto doc = [&]() -> CVeloraDoc* { return scope.IsGone() ? nullptr : host->FindDocumentBySetting(s); };
    auto alive = [&] { return !scope.IsGone(); };
    bool stored = false;
    switch (editor) {
    case EPrefTreeEditor::None:
        return;
    case EPrefTreeEditor::General: {
        CPrefGeneralPropSheet sheet(IDS_APP_TITLE, this);
        // The order is the same for most editors: OK first, then alive(), then the store, and the
        // views last so that they find the new values.
        if (RunTreeSheet(sheet, IDS_TITLE_GENERAL, page, s) == IDOK && alive()) {
            sheet.SaveTo(s);
            if (CVeloraDoc* d = doc())
                d->UpdateAllViews<VH_GENERAL_SETTINGS>(s);
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::Popup: {
        CPrefPopupPropSheet sheet(IDS_APP_TITLE, this);
        if (RunTreeSheet(sheet, IDS_TITLE_POPUP, page, s) == IDOK && alive()) {
            sheet.SaveTo(s);
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::Display: {
        CPrefDisplayPropSheet sheet(IDS_APP_TITLE, this);
        // Sent before RunTreeSheet loads the sheet, so whatever the views write into the setting
        // in response is already there to be loaded.
        if (CVeloraDoc* d = doc())
            d->UpdateAllViews<VH_SAVE_COLUMNS>(s);
        if (RunTreeSheet(sheet, IDS_TITLE_DISPLAY, page, s) == IDOK && alive()) {
            sheet.SaveTo(s);
            if (CVeloraDoc* d = doc()) {
                // The style and column hints go out only when the sheet reports that part as
                // changed; layout and colours are sent after every OK.
                if (sheet.IsViewChanged(VH_MEMBER_STYLE))
                    d->UpdateAllViews<VH_MEMBER_STYLE>(s);
                if (sheet.IsViewChanged(VH_CHANNEL_STYLE))
                    d->UpdateAllViews<VH_CHANNEL_STYLE>(s);
                d->UpdateAllViews<VH_WINDOW_LAYOUT>();
                d->UpdateAllViews<VH_COLORS>(s);
                if (sheet.IsViewChanged(VH_MEMBER_COLUMNS))
                    d->UpdateAllViews<VH_MEMBER_COLUMNS>();
                if (sheet.IsViewChanged(VH_CHANNEL_COLUMNS))
                    d->UpdateAllViews<VH_CHANNEL_COLUMNS>();
            }
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::EventSwitch: {
        CPrefEventSwitchPropSheet sheet(IDS_APP_TITLE, this);
        if (RunTreeSheet(sheet, IDS_TITLE_EVENT_SWITCH, page, s) == IDOK && alive()) {
            sheet.SaveTo(s);
            if (CVeloraDoc* d = doc()) {
                d->UpdateTitle();
                d->RestartNotify();
            }
            // The sheet's groups are written at once, whatever becomes of the Modify sheet (its
            // resume switch goes with the list's save).
            s->SaveEventSwitchGroups();
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::Detail: {
        CPrefDetailPropSheet sheet(IDS_APP_TITLE, this);
        if (RunTreeSheet(sheet, IDS_TITLE_DETAIL, page, s) == IDOK && alive()) {
            sheet.SaveTo(s);
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::Keyword: {
        CKeywordDlg dlg(0, this);
        dlg.LoadSettings(s);
        dlg.m_strCaption = LoadString(IDS_TITLE_KEYWORD);
        // What the dialog's own exec() does first.
        dlg.OnInitDialog();
        if (NestedLoop::ExecDialog(dlg).code == IDOK && alive()) {
            s->Changed = 1;
            dlg.SaveSettings(s);
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::Font: {
        QFontDialog dlg(FontFromLogFont(s->Font), this);
        dlg.setOption(QFontDialog::DontUseNativeDialog);
        const bool ok = NestedLoop::ExecDialog(dlg).code == QDialog::Accepted;
        LOGFONT lf;
        // The order matters: lf is used only when the conversion succeeds, and otherwise the
        // setting keeps its old font.
        if (ok && alive() && LogFontFromFont(dlg.selectedFont(), lf)) {
            s->Changed = 1;
            s->Font = lf;
            // This call is given only the setting, so the new font has to be in s->Font first.
            host->ApplyFontOfSetting(s);
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::ChannelAlias: {
        CChannelAliasDlg dlg(this);
        dlg.m_bShowApplyAll = 0;
        dlg.m_strCaption = LoadString(IDS_TITLE_CHANNEL_ALIAS);
        dlg.LoadSettings(s);
        // ExecDialog runs in place of the dialog's own exec(), so this step has to be made by
        // hand, after the caption and the settings are in.
        dlg.OnInitDialog();
        if (NestedLoop::ExecDialog(dlg).code == IDOK && alive()) {
            dlg.SaveSettings(s);
            if (CVeloraDoc* d = doc()) {
                d->UpdateAllViews<VH_CHANNEL_SET>(nullptr);
                d->UpdateTitle();
            }
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::ChannelNumber: {
        CChannelNumberDlg dlg(s->Name, this);
        dlg.m_bShowApplyAll = 0;
        dlg.m_pSetting = s;
        // The dialog edits its own slots, and cancelling leaves the setting alone. std::copy
        // checks no bounds, so both arrays need the same length for the copy here and the one
        // back.
        std::copy(s->RegisteredChannels.begin(), s->RegisteredChannels.end(), dlg.m_slots.begin());
        dlg.OnInitDialog();
        if (NestedLoop::ExecDialog(dlg).code == IDOK && alive()) {
            std::copy(dlg.m_slots.begin(), dlg.m_slots.end(), s->RegisteredChannels.begin());
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::IgnoreList: {
        CIgnoreListDlg dlg(this);
        dlg.m_bShowApplyAll = 0;
        dlg.m_strTitle = LoadString(IDS_TITLE_IGNORE_LIST);
        // The dialog works on a copy of the masks, which replaces the setting's list only on OK.
        dlg.m_list = s->IgnoreMasks;
        if (dlg.DoModal() == IDOK && alive()) {
            s->IgnoreMasks = dlg.m_list;
            s->Changed = 1;
            stored = true;
        }
        break;
    }
    case EPrefTreeEditor::ScriptList:
    case EPrefTreeEditor::ScriptDetail:
    case EPrefTreeEditor::ScriptInstall: {
        // The frame's own command reloads its connection's scripts; any other setting is edited
        // apart from the frames.
        const bool own = frame->m_pSetting == s && s->Connected;
        if (editor == EPrefTreeEditor::ScriptList) {
            if (own)
                frame->OnScriptSettings();
            else if (frame->EditScriptList(s) && alive())
                list->SaveAll();
        } else if (editor == EPrefTreeEditor::ScriptDetail) {
            // For another setting, only a result of 1 leads to a save, and SaveAll then writes
            // through the whole setting list rather than this setting alone.
            if (own)
                frame->OnScriptDetailSettings();
            else if (frame->EditScriptDetail(s) == 1 && alive())
                list->SaveAll();
        } else if (own) {
            frame->OnInstallScript();
        } else {
            frame->InstallScriptFor(s);
        }
        // The script editors skip the block below, so they leave m_bStored and the label of the
        // Cancel button as they were.
        return;
    }
    }
    // Tested again because the updates above ran other code since the last check, and both
    // statements here need the page itself.
    if (stored && alive()) {
        m_bStored = true;
        CancelToClose();
    }
}
