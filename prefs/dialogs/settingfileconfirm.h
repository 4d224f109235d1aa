// Asks before a read setting file changes which programs the client starts or which scripts run.
// A setting file can name the programs the client starts (browser, telephony, conferencing) and
// switch scripts on. Such values from a file are shown to the user before they are taken.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CPrefMessageSink;
class CSetting;
class QWidget;

// The values a setting file may not change without the user's word.
struct CVelGuardedValues
{
    std::string BrowserPath;
    std::string IPhonePath;
    std::string NMeetingPath;
    CStringList ServiceFiles;
    CStringList ActiveServices;
};

CVelGuardedValues TakeGuardedValues(const CSetting& setting);

// Compares what the file put into the setting with the values before it was read. When a program
// path differs or a script is on that was not on before, the new values are shown (OK/Cancel);
// refused, the setting gets the earlier values back. TRUE when it keeps what the file gave;
// FALSE, touching nothing, when the setting was deleted while the question was up.
BOOL ConfirmSettingFileValues(const CVelGuardedValues& before, CSetting& read, QWidget* parent,
                              CPrefMessageSink* sink);
