// The script COM objects of one service, by upper-cased object name (with its "&"). Each service
// has one in its document; the interpreter makes an empty one for a service that has none.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/nestedloop.h"
#include "script/com/cominterface.h"

// The name under which an object that a call returned waits for a name of its own.
inline constexpr const char* kReturnedObjectName = "&...DISP";

class CScriptObjectMap
{
public:
    virtual ~CScriptObjectMap() = default;

    CInterface* Lookup(const std::string& name) const;
    // Enters the object under the name, deleting one that had it.
    void Set(const std::string& name, std::unique_ptr<CInterface> object);
    // Deletes the object of that name; false when there is none.
    bool Remove(const std::string& name);
    std::unique_ptr<CInterface> Take(const std::string& name);
    // After a failed call: declared objects are released and stay, the others go.
    void ReleaseAll();
    bool IsEmpty() const { return m_objects.empty(); }
    int GetCount() const { return static_cast<int>(m_objects.size()); }
    // The map goes with its service, which a nested run may unload while a line of it waits.
    CLifeRef Life() const { return CLifeRef(m_life); }

private:
    std::map<std::string, std::unique_ptr<CInterface>> m_objects;
    CLifeToken m_life;
};

// The document's maps, by upper-cased service name.
using CScriptObjectMaps = std::map<std::string, std::unique_ptr<CScriptObjectMap>>;
