// The five preference sheets of a setting that the frame and the settings tree open. Each adds
// its pages in order; LoadFrom and SaveTo pass the setting to every page.
#pragma once

#include "prefs/prefmessagesink.h"
#include "prefs/sheet/velorapropsheet.h"
#include "res/stringids.h"

class CPrefSheetBase : public CVeloraPropSheet
{
    Q_OBJECT
public:
    using CVeloraPropSheet::CVeloraPropSheet;
    void LoadFrom(const CSetting* pSetting) { LoadPagesFrom(pSetting); }
    void SaveTo(CSetting* pSetting) const { SavePagesTo(pSetting); }
};

// CPrefUser, CPrefBrowser, CPrefTelephony, CPrefSystem, CPrefLogs.
class CPrefGeneralPropSheet : public CPrefSheetBase
{
    Q_OBJECT
public:
    explicit CPrefGeneralPropSheet(UINT nIDCaption = IDS_APP_TITLE, QWidget* parent = nullptr, UINT iSelectPage = 0);
};

// CPrefPopup, CPrefPopupsUser, CPrefPopupsChannel.
class CPrefPopupPropSheet : public CPrefSheetBase
{
    Q_OBJECT
public:
    explicit CPrefPopupPropSheet(UINT nIDCaption = IDS_APP_TITLE, QWidget* parent = nullptr, UINT iSelectPage = 0);
};

// CPrefDisplayColor, CPrefDisplayStyle, CSetupListItemUserWindow, CSetupListItemChannelWindow.
class CPrefDisplayPropSheet : public CPrefSheetBase
{
    Q_OBJECT
public:
    explicit CPrefDisplayPropSheet(UINT nIDCaption = IDS_APP_TITLE, QWidget* parent = nullptr, UINT iSelectPage = 0);

    // Which views the last SaveTo changed, by view-update hint: 35 the user window's options,
    // 34 its items, 36 the channel window's options, 32 its items; any other hint 0.
    virtual BOOL IsViewChanged(int nHint) const;
    // The same as the frame's kDisplay bits.
    unsigned GetChangedPages() const;
};

// The event switch pages and the notify page.
class CPrefEventSwitchPropSheet : public CPrefSheetBase
{
    Q_OBJECT
public:
    explicit CPrefEventSwitchPropSheet(UINT nIDCaption = IDS_APP_TITLE, QWidget* parent = nullptr, UINT iSelectPage = 0);
};

// CPrefSocks, CPrefSJIS, CPrefNat.
class CPrefDetailPropSheet : public CPrefSheetBase
{
    Q_OBJECT
public:
    explicit CPrefDetailPropSheet(UINT nIDCaption = IDS_APP_TITLE, QWidget* parent = nullptr, UINT iSelectPage = 0);
};
