// The New command of the setting list: the wizard on a new setting that starts with the first
// setting's preferences (without its name-bound data), or the defaults when there is none.
#pragma once

#include "platform/wintypes.h"

class CPrefMessageSink;
class CSetting;
class CSettingList;
class QWidget;

// On Finish the setting, marked changed, is added at the end of the list and returned, with the
// connect-at-once check in bConnectNow; otherwise null. The list is not saved here.
CSetting* RunNewSettingWizard(CSettingList& list, BOOL& bConnectNow, QWidget* parent = nullptr,
                              CPrefMessageSink* sink = nullptr);
