// The setting variables an automation client reads and writes by name ("$servername", ...), as
// text. Plain C++: the automation object hands it the way to its settings and frames.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CNotifyList;
class CSetting;
class CSettingList;
class CVeloraDoc;

// What the variable and script members need of the automation object: its routing by server
// index (index to setting and frames compares without regard to case, name to index exactly).
class CVProxyRoute
{
public:
    virtual ~CVProxyRoute() = default;
    virtual CSettingList& GetRouteSettingList() = 0;
    // The first listed setting named like the index's setting (any case); null when none.
    virtual CSetting* FindServerSetting(long index) = 0;
    // Empty when the index has no entry or its setting was deleted.
    virtual std::string GetServerName(long index) = 0;
    // 0 when no setting has exactly that name.
    virtual long FindServerIndex(const std::string& name) = 0;
    virtual BOOL IsConnected(long index) = 0;
    // The document of the first frame of the index's setting (any case); null when none.
    virtual CVeloraDoc* FindDocument(long index) = 0;
    // The document of the first frame whose setting name equals the index's exactly.
    virtual CVeloraDoc* FindDocumentExact(long index) = 0;
    // The first frame of the index's setting shows or hides its menu bar by the setting.
    virtual void UpdateMenuBar(long index) = 0;
    // One counter for the whole application; every generated name takes it and raises it.
    virtual int& GetTempNameCounter() = 0;
};

// The five kinds of setting variables.
enum class EVariableKind { Text, Number, Switch, Color, List };

class CVProxyVariables
{
public:
    explicit CVProxyVariables(CVProxyRoute& route);
    CVProxyVariables(const CVProxyVariables&) = delete;
    CVProxyVariables& operator=(const CVProxyVariables&) = delete;

    // The members with their own checks: index above 0, "$password" never read, the read-only
    // names never written. Names are lowered first.
    BOOL GetVariable(long index, const std::string& name, std::string& value);
    BOOL SetVariable(long index, const std::string& name, const std::string& value);

    // Reads or writes one variable of the index's setting; the name as it is (lower case).
    BOOL GetVariableValue(long index, const std::string& name, std::string& value);
    BOOL SetVariableValue(long index, const std::string& name, const std::string& value);

    // Fills the five name tables with the places of one setting's values (the list's shared
    // switch comes from settingList); ClearVariableMaps empties them.
    void BuildVariableMaps(CSetting* pSetting, CSettingList& settingList);
    void ClearVariableMaps();

    // Every occurrence of find replaced from left to right, except that one at the very end of
    // the text is removed without the replacement.
    static std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& replacement);

    // The names of one kind, in table order ("$aliaslist" is in none).
    static std::vector<std::string> VariableNames(EVariableKind kind);
    // Read or write only.
    static bool IsWriteOnly(const std::string& name);
    static bool IsReadOnly(const std::string& name);

private:
    BOOL ReadValue(const std::string& name, std::string& value);
    BOOL WriteValue(const std::string& name, const std::string& value);
    void AfterWrite(long index, CSetting* pSetting, const std::string& name);

    CVProxyRoute& m_route;
    CSetting* m_pSetting = nullptr;
    // Name to the place of the value in the setting; null for the names the code handles by
    // name (the keyword list, notify list and channel slots).
    std::map<std::string, std::string*> m_mapText;
    std::map<std::string, int*> m_mapNumber;
    std::map<std::string, int*> m_mapSwitch;
    std::map<std::string, DWORD*> m_mapColor;
    std::map<std::string, CStringList*> m_mapList;
};
