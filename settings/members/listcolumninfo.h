// One column of the member or channel list, as a setting stores it.
#pragma once

#include <string>
#include <vector>

enum : int {
    COLUMN_NICKNAME = 0,
    COLUMN_REALNAME = 1,
    COLUMN_ICONPATH = 2,
    COLUMN_USERID = 3,
    COLUMN_HOST = 4,
    COLUMN_CHANNELNAME = 5,
    COLUMN_USERNUMBER = 6,
    COLUMN_TOPIC = 7,
    COLUMN_MODE = 8,
    COLUMN_SERVER = 9,
    COLUMN_NONE = 10,
};

// The kind's name, empty for a kind not in the table.
std::string GetColumnKindName(int kind);
// The kind of that name (without regard to case), COLUMN_NONE when none has it.
int ParseColumnKindName(const std::string& name);

class CListColumnInfo
{
public:
    CListColumnInfo() = default;
    CListColumnInfo(int kind, int visible, int width) : m_nKind(kind), m_bVisible(visible), m_nWidth(width) {}
    virtual ~CListColumnInfo() = default;

    int SetVisible(int visible);
    int SetWidth(int width);
    void SetKind(int kind) { m_nKind = kind; }
    int GetKind() const { return m_nKind; }
    std::string GetName() const { return GetColumnKindName(m_nKind); }
    bool IsEqual(const CListColumnInfo* other) const;

    int m_nKind = COLUMN_NONE;
    int m_bVisible = 1;
    int m_nWidth = 100;
};

using CColumnList = std::vector<CListColumnInfo>;

void CopyColumnList(CColumnList& destination, const CColumnList& source);
bool CompareColumnLists(const CColumnList& a, const CColumnList& b);
