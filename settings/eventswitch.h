// The per-event switches of a setting.
#pragma once

#include <string>

class CEventSwitch
{
public:
    CEventSwitch() = default;
    virtual ~CEventSwitch() = default;

    void CopyFrom(const CEventSwitch& other);
    // The EventSwitch group of a setting's key (an empty key name: the old location).
    void Load(const std::string& keyName);
    void Save(const std::string& keyName) const;

    int bJOINShowUserHost = 0;
    int bPRIVBeep = 0;
    int bPRIVBeepUseWave = 0;
    std::string PRIVBeepWaveFilePath;
    int bINVITEAutoJoin = 0;
    int bMODEHideKeyword = 1;
    int bCONNECTAutoReconnect = 0;
    int bCONNECTUseFloodProtection = 1;
    int bCONNECTDontRemoveBufferOnClose = 0;
    int bEXITHideConfirmExitDialog = 0;
    int bEXITHideKeywordContextDialog = 0;
    int bPRIVDoNotAutoActive = 0;
    int CONNECTNickSelectSchema = 0;
    int bCONNECTUseAutoNickSelect = 1;
};
