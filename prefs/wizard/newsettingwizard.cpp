/*
 * Runs the wizard on a temporary setting, which is deleted on cancel and handed to the list on
 * Finish.
 */
#include "prefs/wizard/newsettingwizard.h"

#include <memory>

#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/settinglist.h"

CSetting* RunNewSettingWizard(CSettingList& list, BOOL& bConnectNow, QWidget* parent, CPrefMessageSink* sink)
{
    bConnectNow = FALSE;
    auto setting = std::make_unique<CSetting>();
    if (!list.IsEmpty())
        setting->CopyAsNew(list.GetAt(0));
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, &list, parent);
    wizard.SetMessageSink(sink);
    wizard.LoadFrom(setting.get());
    if (wizard.RunAndAdd(setting.get(), list) != ID_WIZFINISH)
        return nullptr;
    bConnectNow = wizard.IsConnectNowChecked();
    // RunAndAdd has made the list the owner, so the pointer must let go here, or the listed
    // setting would be deleted.
    return setting.release();
}
