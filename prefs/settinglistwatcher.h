// Told of every setting added to or deleted from the application's setting list, wherever that
// happens (the setting list dialog, the DDE topics). Automation implements it to number new
// settings and to forget deleted ones.
#pragma once

class CSetting;

class CSettingListWatcher
{
public:
    virtual ~CSettingListWatcher() = default;
    // After the setting joined the list.
    virtual void OnSettingAdded(CSetting* pSetting) = 0;
    // Before the setting leaves the list.
    virtual void OnSettingRemoved(CSetting* pSetting) = 0;
};
