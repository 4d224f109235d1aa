/*
 * Puts together the preference sheets by adding their pages in the constructors, and tells which
 * display views need an update. The pages are created without a parent; AddPage hands them to the
 * sheet's tab widget, which then owns them. The order of the AddPage calls is the tab order, and a
 * start page index counts in it.
 */
#include "prefs/pages/prefdetailpages.h"
#include "prefs/pages/prefeventswitchpages.h"
#include "prefs/pages/prefnotifyswitch.h"
#include "prefs/sheet/prefpropsheets.h"

#include "prefs/pages/prefdisplaypages.h"
#include "prefs/pages/prefgeneralpages.h"
#include "prefs/pages/prefpopuppages.h"
#include "prefs/pages/setuplistitempage.h"

CPrefGeneralPropSheet::CPrefGeneralPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
    AddPage(new CPrefUser);
    AddPage(new CPrefBrowser);
    AddPage(new CPrefTelephony);
    AddPage(new CPrefSystem);
    AddPage(new CPrefLogs);
}

CPrefPopupPropSheet::CPrefPopupPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
    AddPage(new CPrefPopup);
    AddPage(new CPrefPopupsUser);
    AddPage(new CPrefPopupsChannel);
}

CPrefDisplayPropSheet::CPrefDisplayPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
    AddPage(new CPrefDisplayColor);
    AddPage(new CPrefDisplayStyle);
    AddPage(new CSetupListItemUserWindow);
    AddPage(new CSetupListItemChannelWindow);
}

// Finds the pages by type, not by index, so the display pages can be reordered freely. A hint that
// does not belong to the page at hand lets the loop go on to the next one.
BOOL CPrefDisplayPropSheet::IsViewChanged(int nHint) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (auto* user = dynamic_cast<const CSetupListItemUserWindow*>(GetPage(i))) {
            if (nHint == 35)
                return user->m_bOptionsChanged;
            if (nHint == 34)
                return user->m_bItemsChanged;
        } else if (auto* channel = dynamic_cast<const CSetupListItemChannelWindow*>(GetPage(i))) {
            if (nHint == 36)
                return channel->m_bOptionsChanged;
            if (nHint == 32)
                return channel->m_bItemsChanged;
        }
    }
    // Reached for an unknown hint; the colour and style pages have no flag here.
    return FALSE;
}

// Asks once for each hint and joins the answers: changed user items and changed channel options
// give kDisplayUserItems | kDisplayChannelOptions. IsViewChanged is virtual, so an override counts
// here too.
unsigned CPrefDisplayPropSheet::GetChangedPages() const
{
    unsigned pages = 0;
    if (IsViewChanged(35))
        pages |= kDisplayUserOptions;
    if (IsViewChanged(34))
        pages |= kDisplayUserItems;
    if (IsViewChanged(36))
        pages |= kDisplayChannelOptions;
    if (IsViewChanged(32))
        pages |= kDisplayChannelItems;
    return pages;
}

CPrefEventSwitchPropSheet::CPrefEventSwitchPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
    // Inserting a page in the middle shifts the index of those behind it, for callers that pass
    // iSelectPage.
    AddPage(new CPrefJoinSwitch);
    AddPage(new CPrefPrivmsgSwitch);
    AddPage(new CPrefInviteSwitch);
    AddPage(new CPrefModeSwitch);
    AddPage(new CPrefConnectSwitch);
    AddPage(new CPrefNotifySwitch);
    AddPage(new CPrefExitSwitch);
    AddPage(new CPrefDCCSwitch);
}

CPrefDetailPropSheet::CPrefDetailPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
    AddPage(new CPrefSocks);
    AddPage(new CPrefSJIS);
    AddPage(new CPrefNat);
}
