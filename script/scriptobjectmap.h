// The script COM objects of one service, by upper-cased object name. Each service has one in
// its document; the interpreter makes an empty one for a service that has none.
#pragma once

#include <map>
#include <memory>
#include <string>

class CScriptObjectMap
{
public:
    virtual ~CScriptObjectMap() = default;
};

// The document's maps, by upper-cased service name.
using CScriptObjectMaps = std::map<std::string, std::unique_ptr<CScriptObjectMap>>;
