/*
 * Sets up the property sheets of the preferences. The constructors pass caption, parent and
 * starting page to CPrefSheetBase; the event and detail sheets then add their pages in the
 * constructor body, while the others add none here.
 */
#include "prefs/prefdetail.h"
#include "prefs/prefeventswitch.h"
#include "prefs/prefnotifyswitch.h"
#include "prefs/prefpropsheets.h"

// The pages come with their own files; until then the sheets are empty.

CPrefGeneralPropSheet::CPrefGeneralPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
}

CPrefPopupPropSheet::CPrefPopupPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
}

CPrefDisplayPropSheet::CPrefDisplayPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
}

BOOL CPrefDisplayPropSheet::IsViewChanged(int) const
{
    return FALSE;
}

// Collects the answers into one set of bits: each id IsViewChanged reports adds its own flag, so
// several changes can be returned together and 0 means none.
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

// The base constructor receives iSelectPage before the first AddPage runs, so the index arrives
// while the sheet is still empty.
CPrefEventSwitchPropSheet::CPrefEventSwitchPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPrefSheetBase(nIDCaption, parent, iSelectPage)
{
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
    // Pages are created without a parent and passed straight to AddPage; no pointer to them is
    // kept here.
    AddPage(new CPrefSocks);
    AddPage(new CPrefSJIS);
    AddPage(new CPrefNat);
}
