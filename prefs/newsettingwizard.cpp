/*
 * Runs the wizard for a new setting, preset from the first one in the list, and returns the
 * setting once the list has taken it, or null otherwise.
 */
#include "prefs/newsettingwizard.h"

#include <memory>

#include "prefs/prefwizard.h"
#include "settings/setting.h"
#include "settings/settinglist.h"

CSetting* RunNewSettingWizard(CSettingList& list, BOOL& bConnectNow, QWidget* parent, CPrefMessageSink* sink)
{
    bConnectNow = FALSE;
    auto setting = std::make_unique<CSetting>();
    if (!list.IsEmpty())
        setting->CopyAsNew(list.GetAt(0));
    CPrefWizardSheetScript wizard(AFX_IDS_APP_TITLE, FALSE, &list, parent);
    wizard.SetMessageSink(sink);
    wizard.LoadFrom(setting.get());
    if (wizard.DoModal() != ID_WIZFINISH)
        return nullptr;
    wizard.SaveTo(setting.get());
    setting->Changed = 1;
    // The list may have taken the name meanwhile (another program adds settings too).
    if (!list.Add(setting.get()))
        return nullptr;
    // Set only after Add succeeded, so a null return leaves bConnectNow FALSE.
    bConnectNow = wizard.IsConnectNowChecked();
    return setting.release();
}
