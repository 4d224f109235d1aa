// The per-event switches of a setting.
#pragma once

#include <string>

class CEventSwitch
{
public:
    CEventSwitch();
    virtual ~CEventSwitch() = default;

    void CopyFrom(const CEventSwitch& other);
    // The EventSwitch group of a setting's key (an empty key name: the old location).
    void Load(const std::string& keyName);
    void Save(const std::string& keyName);

    // The constructor values are in the field table (settingfields.cpp).
    int bJOINShowUserHost{};
    int bPRIVBeep{};
    int bPRIVBeepUseWave{};
    std::string PRIVBeepWaveFilePath;
    int bINVITEAutoJoin{};
    int bMODEHideKeyword{};
    int bCONNECTAutoReconnect{};
    int bCONNECTUseFloodProtection{};
    int bCONNECTDontRemoveBufferOnClose{};
    int bEXITHideConfirmExitDialog{};
    int bEXITHideKeywordContextDialog{};
    int bPRIVDoNotAutoActive{};
    int CONNECTNickSelectSchema{};
    int bCONNECTUseAutoNickSelect{};
};
