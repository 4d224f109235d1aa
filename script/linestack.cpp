/*
 * Keeps continuation lines in the order they were added, each at most once, with -1 as the answer
 * for both a duplicate and an index outside the list.
 */
#include "script/linestack.h"

#include <algorithm>

int CLineStack::AddUnique(int line)
{
    if (std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end())
        return -1;
    m_lines.push_back(line);
    return static_cast<int>(m_lines.size()) - 1;
}

int CLineStack::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    return m_lines[static_cast<std::size_t>(index)];
}

void CLineStack::RemoveAt(int index, int count)
{
    if (index < 0 || index >= GetCount() || count <= 0)
        return;
    const auto first = m_lines.begin() + index;
    // Clamping by subtraction keeps a huge count from overflowing, as index + count could.
    const auto last = first + std::min(count, GetCount() - index);
    m_lines.erase(first, last);
}

void CLineStack::RemoveAll()
{
    m_lines.clear();
}
