// The line numbers of a running function's open blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CLineStack
{
public:
    virtual ~CLineStack() = default;

    // Appends the line (as a 16-bit number) and returns its index; -1, adding nothing, when
    // the line is already held.
    int AddUnique(unsigned int line)
    {
        const auto value = static_cast<std::uint16_t>(line);
        for (const std::uint16_t held : m_lines)
            if (held == value)
                return -1;
        m_lines.push_back(value);
        return static_cast<int>(m_lines.size()) - 1;
    }
    // 0 for an index outside the stack.
    unsigned int GetAt(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_lines.size() ? m_lines[static_cast<std::size_t>(index)] : 0;
    }
    // Removes count entries from index on (as many as there are).
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count <= 0 || static_cast<std::size_t>(index) >= m_lines.size())
            return;
        const auto first = m_lines.begin() + index;
        m_lines.erase(first, first + std::min<std::ptrdiff_t>(count, m_lines.end() - first));
    }
    void RemoveAll() { m_lines.clear(); }
    int GetCount() const { return static_cast<int>(m_lines.size()); }

private:
    std::vector<std::uint16_t> m_lines;
};
