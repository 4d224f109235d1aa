// Keyword hits of a connection: each record keeps the text around the hit, captured by the text
// window named by m_strWhere while m_nCaptureLines is not 0.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class CHitRecord
{
public:
    CHitRecord() : m_time(std::time(nullptr)) {}
    virtual ~CHitRecord() = default;

    int m_nCaptureLines = 1; // while not 0 a text window holds the record as pending
    std::string m_strWhere;  // the channel, or the sender's nick for a private message
    std::string m_strWho;
    std::string m_strBefore;
    std::string m_strHitLine;
    std::string m_strAfter;
    std::time_t m_time;
};

// In arrival order. The list does not own its records: the document deletes them.
class CHitList
{
public:
    void Add(CHitRecord* pRecord) { m_records.push_back(pRecord); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    CHitRecord* GetAt(int i) const { return i >= 0 && i < GetCount() ? m_records[i] : nullptr; }
    // Takes the record out of the list (not deleting it); false when it is not there.
    bool Remove(const CHitRecord* pRecord);
    void RemoveAll() { m_records.clear(); }

private:
    std::vector<CHitRecord*> m_records;
};
