/*
 * Translates column kinds to names and back through one table, and compares and copies column
 * lists. SetVisible and SetWidth return 1 only when they changed something, so a caller can tell
 * whether there is anything to act on.
 */
#include "settings/members/listcolumninfo.h"

#include "settings/strutil.h"

namespace {

struct KindName
{
    int kind;
    const char* name;
};

// Walked in this order up to the end mark.
constexpr KindName kKinds[] = {
    {COLUMN_SERVER, "Server"},     {COLUMN_NICKNAME, "Nickname"},        {COLUMN_REALNAME, "Real Name"},
    {COLUMN_ICONPATH, "Icon Path"}, {COLUMN_USERID, "UserID"},           {COLUMN_HOST, "Host"},
    {COLUMN_CHANNELNAME, "Channel Name"}, {COLUMN_USERNUMBER, "User Number"}, {COLUMN_TOPIC, "Topic"},
    {COLUMN_MODE, "Mode"},         {COLUMN_NONE, ""},
};

}  // namespace

std::string GetColumnKindName(int kind)
{
    for (const KindName& k : kKinds) {
        if (k.kind == COLUMN_NONE)
            break;
        if (k.kind == kind)
            return k.name;
    }
    return std::string();
}

int ParseColumnKindName(const std::string& name)
{
    for (const KindName& k : kKinds) {
        // Stopping at the end mark keeps its empty name out of the comparison.
        if (k.kind == COLUMN_NONE)
            break;
        if (MbCompareNoCase(name, k.name) == 0)
            return k.kind;
    }
    return COLUMN_NONE;
}

int CListColumnInfo::SetVisible(int visible)
{
    // Compared as plain numbers: 1 and 2 count as different although both are non-zero.
    if (m_bVisible == visible)
        return 0;
    m_bVisible = visible;
    return 1;
}

int CListColumnInfo::SetWidth(int width)
{
    if (m_nWidth == width)
        return 0;
    m_nWidth = width;
    return 1;
}

bool CListColumnInfo::IsEqual(const CListColumnInfo* other) const
{
    return other && other->m_nKind == m_nKind && other->m_bVisible == m_bVisible && other->m_nWidth == m_nWidth;
}

void CopyColumnList(CColumnList& destination, const CColumnList& source)
{
    // Without this test, clearing the destination would empty the source as well.
    if (&destination == &source)
        return;
    destination.clear();
    for (const CListColumnInfo& c : source)
        destination.emplace_back(c.m_nKind, c.m_bVisible, c.m_nWidth);
}

// Order counts: the same columns in another order make different lists.
bool CompareColumnLists(const CColumnList& a, const CColumnList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].IsEqual(&b[i]))
            return false;
    return true;
}
