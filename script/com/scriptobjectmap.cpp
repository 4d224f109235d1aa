/*
 * Keeps the script objects of one service in a map that owns them; names are upper-cased at each
 * access, so "&Doc" and "&DOC" meet in one entry.
 */
#include "script/com/scriptobjectmap.h"

#include "settings/strutil.h"

CInterface* CScriptObjectMap::Lookup(const std::string& name) const
{
    const auto it = m_objects.find(MbMakeUpper(name));
    return it == m_objects.end() ? nullptr : it->second.get();
}

void CScriptObjectMap::Set(const std::string& name, std::unique_ptr<CInterface> object)
{
    m_objects[MbMakeUpper(name)] = std::move(object);
}

bool CScriptObjectMap::Remove(const std::string& name)
{
    return m_objects.erase(MbMakeUpper(name)) != 0;
}

std::unique_ptr<CInterface> CScriptObjectMap::Take(const std::string& name)
{
    const auto it = m_objects.find(MbMakeUpper(name));
    if (it == m_objects.end())
        return nullptr;
    std::unique_ptr<CInterface> object = std::move(it->second);
    m_objects.erase(it);
    return object;
}

void CScriptObjectMap::ReleaseAll()
{
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (it->second->m_bDeclared) {
            it->second->ReleaseObject();
            ++it;
        } else {
            // The erased iterator is no longer valid, so the loop goes on from the one erase
            // returns; a declared object keeps its entry.
            it = m_objects.erase(it);
        }
    }
}
