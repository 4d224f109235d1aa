// The registry: a tree of keys holding named values, with the Windows calling conventions
// (result codes, size negotiation, access rights, names compared without regard to ASCII case).
// It lives in one SQLite file in the user's configuration folder; every write outside a
// transaction is its own durable transaction, and several processes may use the file at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using LONG = std::int32_t;
using REGSAM = DWORD;

// The predefined roots. They are never closed.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Results.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creation options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Subkey paths are separated by "\" (never a Shift-JIS trail byte); empty parts are skipped.
// A null or empty subkey opens a new handle to the key itself.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's unnamed (default) value. With data null and size set, the
// size of the value is reported; a buffer too small gives ERROR_MORE_DATA and the needed size.
// The stored type is reported but never checked.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);

// Deletes the last key of the path; a key that still has subkeys is refused (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY key, const char* subKey);

// Subkeys are enumerated in name order (without regard to case), values in the order they were
// first set. nameSize counts characters with room for the terminating zero; on return it holds
// the length without it. Past the last item: ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass,
                  DWORD* classSize, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

// Groups the calls made on this thread until the matching end into one transaction, so that
// another process sees all of them or none. They nest; only the outermost one commits. A read
// transaction sees one consistent state of the file throughout.
LONG RegBeginTransaction(BOOL write);
LONG RegEndTransaction(BOOL commit);

class CRegTransaction
{
public:
    explicit CRegTransaction(BOOL write) : m_result(RegBeginTransaction(write)), m_bWrite(write) {}
    ~CRegTransaction() { Commit(); }
    CRegTransaction(const CRegTransaction&) = delete;
    CRegTransaction& operator=(const CRegTransaction&) = delete;
    LONG Result() const { return m_result; }
    // Ends the transaction now: ERROR_SUCCESS when what it wrote is in the hive (a write that
    // failed inside it rolls all of it back); the start's error when it never began.
    LONG Commit()
    {
        if (m_result != ERROR_SUCCESS || m_bEnded)
            return m_result;
        m_bEnded = true;
        m_result = RegEndTransaction(TRUE);
        return m_result;
    }
    // Begins again after a failed start.
    void Retry()
    {
        if (m_result != ERROR_SUCCESS) {
            m_result = RegBeginTransaction(m_bWrite);
            m_bEnded = false;
        }
    }

private:
    LONG m_result;
    BOOL m_bWrite;
    bool m_bEnded = false;
};

// Where the hive file lives now (it follows $VELORA_HOME and $XDG_CONFIG_HOME at each call).
std::string RegHivePath();
// Closes this process's connection to the hive file; the next call opens it again.
void RegCloseHive();
