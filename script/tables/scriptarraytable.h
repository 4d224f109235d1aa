// Script arrays (@name), per service or global, held in memory only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "platform/wintypes.h"

class CScriptEvalHost;

// A reference is the sign and a name, optionally followed by an index in brackets ("@a[k]").
// A name without "." belongs to the service using it ("svc.a", or ".a" for the global
// script); a name with "." is its own key, so "@other.a" reaches another service's array and
// "@.a" a global one. Names ignore case; element keys do not.
class CScriptArrayTable
{
public:
    explicit CScriptArrayTable(CScriptEvalHost* document, std::string sign = "@", std::string open = "[",
                               std::string close = "]");

    // Splits a reference into its name and its (trimmed) index; FALSE when it is not one.
    BOOL ParseArrayRef(const std::string& text, std::string& name, std::string& index) const;
    static BOOL IsQualified(const std::string& name);

    // Creates the array when missing. No keys: the values replace all elements under "0",
    // "1", ...; otherwise value i is stored under key i (FALSE, changing nothing, when the
    // counts differ).
    BOOL SetElements(const std::string& service, const std::string& ref, const CStringList& keys,
                     const CStringList& values);
    // SetElements with both token lists expanded by AssignList (no key tokens: no keys).
    BOOL Assign(const std::string& service, const std::string& ref, const CStringList& keyKinds,
                const CStringList& keyTokens, const CStringList& valueKinds, const CStringList& valueTokens);
    // Replaces each whole-array token ("@a", not quoted) by the array's values: in index order
    // for an indexed array, in key order for an associative one, "@" and the qualified name for
    // a missing one. FALSE when the lists are empty or unequal, or there is no document.
    BOOL AssignList(const std::string& service, const CStringList& kinds, const CStringList& tokens,
                    CStringList& out) const;

    // One key given: that element's value. None: the values in index order, their indexes
    // appended to indexes. FALSE when the array is missing, more keys are given, the key is
    // missing, or without a key the array is not indexed.
    BOOL GetValues(const std::string& service, const std::string& ref, CStringList& indexes, CStringList& values) const;
    // Every element in the array's order; FALSE when the array is missing.
    BOOL GetKeys(const std::string& service, const std::string& ref, CStringList& keys, CStringList& values) const;
    // Every element with its keys in ascending order of their Shift-JIS characters; FALSE when
    // the array is missing or has more than 1024 elements.
    BOOL GetSortedKeys(const std::string& service, const std::string& ref, CStringList& keys,
                       CStringList& values) const;
    // Keeps only the keys present in the array (none when it is missing).
    void KeepExistingKeys(const std::string& service, const std::string& ref, CStringList& keys) const;
    // Removes the keys; an array left empty is removed (later keys are then ignored). TRUE
    // whenever the reference parses.
    BOOL RemoveElement(const std::string& service, const std::string& ref, const CStringList& keys);
    BOOL RemoveArray(const std::string& service, const std::string& ref);
    // The element count; 0 for a missing array, -1 when the reference does not parse.
    int GetSize(const std::string& service, const std::string& ref) const;
    // Whether the array exists and its keys are exactly "0" to its size minus one.
    BOOL IsIndexed(const std::string& service, const std::string& ref) const;
    void RemoveAll() { m_arrays.clear(); }

    static constexpr int kMaxSortedKeys = 1024;

private:
    using Elements = std::map<std::string, std::string>;

    // The table key of a reference; FALSE when it does not parse.
    BOOL ArrayKey(const std::string& service, const std::string& ref, std::string& key) const;
    static std::string QualifiedKey(const std::string& service, const std::string& name);
    const Elements* Find(const std::string& service, const std::string& ref) const;

    CScriptEvalHost* m_pDocument;
    std::string m_sign, m_open, m_close;
    std::unordered_map<std::string, Elements> m_arrays;
};
