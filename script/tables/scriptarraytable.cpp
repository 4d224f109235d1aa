/*
 * Keeps the script arrays in one hash map, from a lower-case qualified name to a sorted map of
 * elements. ParseArrayRef splits a reference and ArrayKey turns it into the table key, so the
 * bracketed index plays no part in finding the array. SetElements is where arrays are created;
 * Assign first expands its tokens through AssignList, which reads the stored arrays with GetValues
 * or GetSortedKeys. Whether an array is indexed is not stored but worked out from its keys on each
 * request.
 */
#include "script/tables/scriptarraytable.h"

#include <algorithm>
#include <vector>

#include "platform/sjis.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"

namespace {

// The code of the character at i (a double-byte one as lead * 256 + trail); i moves past it.
unsigned int NextCharCode(const std::string& s, std::size_t& i)
{
    // The bytes 0x82 0xA0 give 0x82A0, a single byte its own value. The casts to unsigned char
    // keep bytes from 0x80 up from becoming negative where char is signed.
    const std::size_t n = SjisCharLen(s, i);
    unsigned int code = static_cast<unsigned char>(s[i]);
    if (n == 2)
        code = code << 8 | static_cast<unsigned char>(s[i + 1]);
    i += n;
    return code;
}

// The multibyte comparison of the C library: characters by their codes, so half-width
// katakana (0xA1-0xDF) come before every double-byte character.
bool SjisCodeLess(const std::string& a, const std::string& b)
{
    // The codes decide, not the bytes: 0xB1 (177) sorts before 0x82A0 (33440), although its byte
    // is greater than the lead byte 0x82. The element map orders by bytes, so its own order cannot
    // stand in for this one.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned int ca = NextCharCode(a, i);
        const unsigned int cb = NextCharCode(b, j);
        if (ca != cb)
            return ca < cb;
    }
    // When one string is the start of the other, the shorter comes first. Equal strings give
    // false, as std::sort requires of its comparison.
    return i == a.size() && j < b.size();
}

// The index a key spells as std::to_string writes it ("0", "17"; no sign, no leading zero),
// or -1 for any other key.
long long KeyIndex(const std::string& key)
{
    // At most 18 digits are taken, which a long long holds without overflow. "0" passes, while
    // "07" is a plain text key.
    if (key.empty() || key.size() > 18 || (key[0] == '0' && key.size() > 1))
        return -1;
    long long index = 0;
    for (const char c : key) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

// The keys are 0 to size - 1. Keys are distinct, so size of them each spelling an index below
// size are exactly those.
bool IsIndexedElements(const std::map<std::string, std::string>& elements)
{
    // Keys "0" and "2" fail because 2 is not below the size 2. An empty map passes, so an array
    // without elements counts as indexed.
    const auto size = static_cast<long long>(elements.size());
    for (const auto& element : elements) {
        const long long index = KeyIndex(element.first);
        if (index < 0 || index >= size)
            return false;
    }
    return true;
}

} // namespace

CScriptArrayTable::CScriptArrayTable(CScriptEvalHost* document, std::string sign, std::string open, std::string close)
    : m_pDocument(document), m_sign(std::move(sign)), m_open(std::move(open)), m_close(std::move(close))
{
}

BOOL CScriptArrayTable::ParseArrayRef(const std::string& reference, std::string& name, std::string& index) const
{
    const std::string text = TrimScriptText(reference);
    // The sign alone is no reference: at least one character must follow it.
    if (text.size() <= m_sign.size() || text.compare(0, m_sign.size(), m_sign) != 0)
        return FALSE;
    const std::size_t start = m_sign.size();
    const std::size_t open = MbFind(text, m_open, start);
    const std::size_t close = open == std::string::npos ? std::string::npos : MbFind(text, m_close, start);
    // With either bracket missing, the whole rest is the name, so "@a[k" names the array "a[k" and
    // has no index.
    if (open == std::string::npos || close == std::string::npos) {
        name = text.substr(start);
        index.clear();
        return TRUE;
    }
    const std::size_t last = text.size() - m_close.size();
    // The closing bracket must end the text: "@a[k]x" fails, while "@a[b]c]" has the index "b]c".
    // The second test keeps the length taken below from wrapping around when the opening and
    // closing marks are the same string, as in "@a|".
    if (MbFind(text, m_close, last) != last || last < open + m_open.size())
        return FALSE;
    name = text.substr(start, open - start);
    index = TrimScriptText(text.substr(open + m_open.size(), last - open - m_open.size()));
    return TRUE;
}

BOOL CScriptArrayTable::IsQualified(const std::string& name)
{
    return name.find('.') != std::string::npos ? TRUE : FALSE;
}

std::string CScriptArrayTable::QualifiedKey(const std::string& service, const std::string& name)
{
    // "A" used by service "Svc" becomes "svc.a"; with an empty service it becomes ".a", the same
    // key that "@.a" reaches. The result holds a dot, so qualifying it again leaves it unchanged.
    return SjisToLowerAscii(IsQualified(name) ? name : service + "." + name);
}

BOOL CScriptArrayTable::ArrayKey(const std::string& service, const std::string& ref, std::string& key) const
{
    std::string name, index;
    if (!ParseArrayRef(ref, name, index))
        return FALSE;
    key = QualifiedKey(service, name);
    return TRUE;
}

// Null stands both for a reference that does not parse and for a missing array. The pointer leads
// into m_arrays and must not be used after that array is removed.
const CScriptArrayTable::Elements* CScriptArrayTable::Find(const std::string& service, const std::string& ref) const
{
    std::string key;
    if (!ArrayKey(service, ref, key))
        return nullptr;
    const auto it = m_arrays.find(key);
    return it == m_arrays.end() ? nullptr : &it->second;
}

BOOL CScriptArrayTable::SetElements(const std::string& service, const std::string& ref, const CStringList& keys,
                                    const CStringList& values)
{
    std::string key;
    // Both checks come before the lookup below, because operator[] would create the array even for
    // a call that then fails.
    if (!ArrayKey(service, ref, key) || (!keys.empty() && keys.size() != values.size()))
        return FALSE;
    Elements& elements = m_arrays[key];
    // With neither keys nor values the array stays in the table, existing but empty.
    if (keys.empty()) {
        elements.clear();
        std::size_t i = 0;
        for (const std::string& value : values)
            elements[std::to_string(i++)] = value;
        return TRUE;
    }
    // Elements under other keys are kept. A key given twice ends with its later value.
    auto value = values.begin();
    for (const std::string& k : keys)
        elements[k] = *value++;
    return TRUE;
}

BOOL CScriptArrayTable::Assign(const std::string& service, const std::string& ref, const CStringList& keyKinds,
                               const CStringList& keyTokens, const CStringList& valueKinds,
                               const CStringList& valueTokens)
{
    // Both lists are complete copies before SetElements changes anything, so an array may be
    // assigned from its own values.
    CStringList keys, values;
    if (!keyTokens.empty() && !AssignList(service, keyKinds, keyTokens, keys))
        return FALSE;
    if (!AssignList(service, valueKinds, valueTokens, values))
        return FALSE;
    return SetElements(service, ref, keys, values);
}

BOOL CScriptArrayTable::AssignList(const std::string& service, const CStringList& kinds, const CStringList& tokens,
                                   CStringList& out) const
{
    if (tokens.empty() || kinds.size() != tokens.size() || !m_pDocument)
        return FALSE;
    auto kind = kinds.begin();
    for (const std::string& token : tokens) {
        const bool quoted = !kind->empty() && (*kind)[0] == '\'';
        ++kind;
        // A token with a bracket, such as "@a[k]", is passed on as written; only whole-array
        // tokens are expanded here.
        if (quoted || token.compare(0, m_sign.size(), m_sign) != 0 || MbFind(token, m_open) != std::string::npos ||
            MbFind(token, m_close) != std::string::npos) {
            out.push_back(token);
            continue;
        }
        const std::string key = QualifiedKey(service, token.substr(m_sign.size()));
        const auto it = m_arrays.find(key);
        if (it == m_arrays.end()) {
            out.push_back(m_sign + key);
            continue;
        }
        CStringList keys, values;
        if (IsIndexedElements(it->second)) {
            // The key list is still empty, which makes GetValues return the whole array. The
            // qualified key is passed, and its dot keeps the service from being prepended again.
            GetValues(service, m_sign + key, keys, values);
        } else if (!GetSortedKeys(service, m_sign + key, keys, values)) {
            out.push_back(token); // too many elements to sort: left as written
            continue;
        }
        // An empty array adds nothing, so the output can be shorter than the token list.
        out.splice(out.end(), values);
    }
    return TRUE;
}

BOOL CScriptArrayTable::GetValues(const std::string& service, const std::string& ref, CStringList& indexes,
                                  CStringList& values) const
{
    values.clear();
    const Elements* elements = Find(service, ref);
    // The list is both input and output: a call without a key fills it, so it must be emptied
    // before it is reused for another whole-array call.
    if (!elements || indexes.size() > 1)
        return FALSE;
    if (indexes.size() == 1) {
        const auto it = elements->find(indexes.front());
        if (it == elements->end())
            return FALSE;
        values.push_back(it->second);
        return TRUE;
    }
    if (!IsIndexedElements(*elements))
        return FALSE;
    // In index order, while the map holds its keys in text order ("0", "1", "10", "2").
    std::vector<const std::pair<const std::string, std::string>*> byIndex(elements->size());
    // IsIndexedElements has proved the keys distinct and within 0 to size - 1, so each slot is
    // filled exactly once and none stays null. Key "10" lands in slot 10 although the map holds it
    // third.
    for (const auto& element : *elements)
        byIndex[static_cast<std::size_t>(KeyIndex(element.first))] = &element;
    for (const auto* element : byIndex) {
        indexes.push_back(element->first);
        values.push_back(element->second);
    }
    return TRUE;
}

BOOL CScriptArrayTable::GetKeys(const std::string& service, const std::string& ref, CStringList& keys,
                                CStringList& values) const
{
    keys.clear();
    values.clear();
    const Elements* elements = Find(service, ref);
    if (!elements)
        return FALSE;
    for (const auto& [key, value] : *elements) {
        keys.push_back(key);
        values.push_back(value);
    }
    return TRUE;
}

BOOL CScriptArrayTable::GetSortedKeys(const std::string& service, const std::string& ref, CStringList& keys,
                                      CStringList& values) const
{
    keys.clear();
    values.clear();
    const Elements* elements = Find(service, ref);
    // An array of 1024 elements is still sorted, one of 1025 is refused with both lists empty.
    if (!elements || elements->size() > kMaxSortedKeys)
        return FALSE;
    std::vector<const std::pair<const std::string, std::string>*> sorted;
    sorted.reserve(elements->size());
    for (const auto& element : *elements)
        sorted.push_back(&element);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return SjisCodeLess(a->first, b->first); });
    for (const auto* element : sorted) {
        keys.push_back(element->first);
        values.push_back(element->second);
    }
    return TRUE;
}

void CScriptArrayTable::KeepExistingKeys(const std::string& service, const std::string& ref, CStringList& keys) const
{
    const Elements* elements = Find(service, ref);
    if (!elements) {
        keys.clear();
        return;
    }
    // The remaining keys keep their order and their duplicates.
    keys.remove_if([elements](const std::string& key) { return elements->count(key) == 0; });
}

BOOL CScriptArrayTable::RemoveElement(const std::string& service, const std::string& ref, const CStringList& keys)
{
    std::string key;
    if (!ArrayKey(service, ref, key))
        return FALSE;
    const auto it = m_arrays.find(key);
    if (it == m_arrays.end())
        return TRUE;
    for (const std::string& k : keys) {
        it->second.erase(k);
        // The check follows each erase because removing the array invalidates the iterator, so the
        // loop has to stop there. An array that was already empty goes at the first key, even one
        // it does not hold; with no keys given it stays.
        if (it->second.empty()) {
            m_arrays.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL CScriptArrayTable::RemoveArray(const std::string& service, const std::string& ref)
{
    std::string key;
    if (!ArrayKey(service, ref, key))
        return FALSE;
    m_arrays.erase(key);
    return TRUE;
}

int CScriptArrayTable::GetSize(const std::string& service, const std::string& ref) const
{
    // Find is not used here, since its null would not tell a bad reference (-1) from a missing
    // array (0). An existing empty array gives 0 too.
    std::string key;
    if (!ArrayKey(service, ref, key))
        return -1;
    const auto it = m_arrays.find(key);
    return it == m_arrays.end() ? 0 : static_cast<int>(it->second.size());
}

BOOL CScriptArrayTable::IsIndexed(const std::string& service, const std::string& ref) const
{
    const Elements* elements = Find(service, ref);
    return elements && IsIndexedElements(*elements) ? TRUE : FALSE;
}
