/*
 * Takes a record out of the hit list by pointer identity, without deleting it.
 */
#include "document/hitlist.h"

#include <algorithm>

bool CHitList::Remove(const CHitRecord* pRecord)
{
    const auto it = std::find(m_records.begin(), m_records.end(), pRecord);
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    return true;
}
