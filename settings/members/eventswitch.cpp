/*
 * Builds, copies, loads and saves the switches through one field table, so a member that is not in
 * EventSwitchFields() is passed over by all four.
 */
#include "settings/members/eventswitch.h"

#include "settings/settingfields.h"

CEventSwitch::CEventSwitch()
{
    ApplyFieldDefaults(EventSwitchFields(), this);
}

void CEventSwitch::CopyFrom(const CEventSwitch& other)
{
    CopyFields(EventSwitchFields(), this, &other);
}

void CEventSwitch::Load(const std::string& keyName)
{
    LoadFieldGroup(EventSwitchFields(), this, keyName, "EventSwitch", nullptr);
}

void CEventSwitch::Save(const std::string& keyName)
{
    SaveFieldGroup(EventSwitchFields(), this, keyName, "EventSwitch");
}
