// The line numbers at which a running function continues when it meets the end of a block.
#pragma once

#include <cstddef>
#include <vector>

class CLineStack
{
public:
    CLineStack() = default;
    virtual ~CLineStack() = default;

    // The new entry's index, or -1 when the line is already on the stack (nothing added).
    int AddUnique(int line);
    // The entry at index, or -1 outside the stack.
    int GetAt(int index) const;
    // Removes count entries from index on (as many as there are).
    void RemoveAt(int index, int count = 1);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_lines.size()); }

private:
    // Whole line numbers: a function longer than 65535 lines keeps its jumps exact.
    std::vector<int> m_lines;
};
