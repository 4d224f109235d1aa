/*
 * Moves a set of per-event settings between two objects, and between an object and the current
 * user's part of the registry. Load and Save open the same "EventSwitch" group for a given key
 * name and use the same value names, so each reads what the other writes. The fields are named by
 * hand in each method: a new one needs a line in CopyFrom, Load and Save, or it is silently left
 * out on that path.
 */
#include "settings/eventswitch.h"

#include "settings/registrykey.h"
#include "settings/registrylayout.h"

// Works on the objects alone; the copied values reach the registry only when Save is called on the
// receiving object.
void CEventSwitch::CopyFrom(const CEventSwitch& other)
{
    bJOINShowUserHost = other.bJOINShowUserHost;
    bPRIVBeep = other.bPRIVBeep;
    bPRIVBeepUseWave = other.bPRIVBeepUseWave;
    PRIVBeepWaveFilePath = other.PRIVBeepWaveFilePath;
    bINVITEAutoJoin = other.bINVITEAutoJoin;
    bMODEHideKeyword = other.bMODEHideKeyword;
    bCONNECTAutoReconnect = other.bCONNECTAutoReconnect;
    bCONNECTUseFloodProtection = other.bCONNECTUseFloodProtection;
    bCONNECTDontRemoveBufferOnClose = other.bCONNECTDontRemoveBufferOnClose;
    bEXITHideConfirmExitDialog = other.bEXITHideConfirmExitDialog;
    bEXITHideKeywordContextDialog = other.bEXITHideKeywordContextDialog;
    bPRIVDoNotAutoActive = other.bPRIVDoNotAutoActive;
    CONNECTNickSelectSchema = other.CONNECTNickSelectSchema;
    bCONNECTUseAutoNickSelect = other.bCONNECTUseAutoNickSelect;
}

// Each query is handed the member's present value along with the member itself, so the state of
// the object before the call matters: a new one offers the defaults of the header, such as 1 for
// bMODEHideKeyword, a reused one whatever it held. No range check follows here.
void CEventSwitch::Load(const std::string& keyName)
{
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, "EventSwitch"), KEY_READ);
    key.QueryInt("bJOINShowUserHost", bJOINShowUserHost, bJOINShowUserHost);
    key.QueryInt("bPRIVDoNotAutoActive", bPRIVDoNotAutoActive, bPRIVDoNotAutoActive);
    key.QueryInt("bPRIVBeep", bPRIVBeep, bPRIVBeep);
    key.QueryInt("bPRIVBeepUseWave", bPRIVBeepUseWave, bPRIVBeepUseWave);
    key.QueryString("PRIVBeepWaveFilePath", PRIVBeepWaveFilePath, PRIVBeepWaveFilePath);
    key.QueryInt("bINVITEAutoJoin", bINVITEAutoJoin, bINVITEAutoJoin);
    key.QueryInt("bMODEHideKeyword", bMODEHideKeyword, bMODEHideKeyword);
    key.QueryInt("bCONNECTAutoReconnect", bCONNECTAutoReconnect, bCONNECTAutoReconnect);
    key.QueryInt("bCONNECTUseFloodProtection", bCONNECTUseFloodProtection, bCONNECTUseFloodProtection);
    key.QueryInt("bCONNECTDontRemoveBufferOnClose", bCONNECTDontRemoveBufferOnClose, bCONNECTDontRemoveBufferOnClose);
    key.QueryInt("bCONNECTUseAutoNickSelect", bCONNECTUseAutoNickSelect, bCONNECTUseAutoNickSelect);
    key.QueryInt("CONNECTNickSelectSchema", CONNECTNickSelectSchema, CONNECTNickSelectSchema);
    key.QueryInt("bEXITHideConfirmExitDialog", bEXITHideConfirmExitDialog, bEXITHideConfirmExitDialog);
    key.QueryInt("bEXITHideKeywordContextDialog", bEXITHideKeywordContextDialog, bEXITHideKeywordContextDialog);
}

// Writes every field, whether or not it differs from its default. The value names are the stored
// format: renaming one, even in Load as well, would leave values saved earlier unread.
void CEventSwitch::Save(const std::string& keyName) const
{
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, "EventSwitch"), KEY_WRITE);
    key.SetDword("bJOINShowUserHost", bJOINShowUserHost);
    key.SetDword("bPRIVDoNotAutoActive", bPRIVDoNotAutoActive);
    key.SetDword("bPRIVBeep", bPRIVBeep);
    key.SetDword("bPRIVBeepUseWave", bPRIVBeepUseWave);
    key.SetString("PRIVBeepWaveFilePath", PRIVBeepWaveFilePath);
    key.SetDword("bINVITEAutoJoin", bINVITEAutoJoin);
    key.SetDword("bMODEHideKeyword", bMODEHideKeyword);
    key.SetDword("bCONNECTAutoReconnect", bCONNECTAutoReconnect);
    key.SetDword("bCONNECTUseFloodProtection", bCONNECTUseFloodProtection);
    key.SetDword("bCONNECTDontRemoveBufferOnClose", bCONNECTDontRemoveBufferOnClose);
    key.SetDword("bCONNECTUseAutoNickSelect", bCONNECTUseAutoNickSelect);
    key.SetDword("CONNECTNickSelectSchema", CONNECTNickSelectSchema);
    key.SetDword("bEXITHideConfirmExitDialog", bEXITHideConfirmExitDialog);
    key.SetDword("bEXITHideKeywordContextDialog", bEXITHideKeywordContextDialog);
}
