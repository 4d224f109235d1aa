/*
 * Keeps a Windows-style registry in one SQLite file, with a table of keys linked to their parents
 * and a table of values. A call that touches the hive takes the recursive mutex, gets the shared
 * connection from Db, turns the handle into a key id and then runs its SQL on that id. Single
 * writes go through WriteScope, which opens a transaction of its own or joins the one begun by
 * RegBeginTransaction. RegBeginTransaction keeps the mutex locked until the matching
 * RegEndTransaction, so both must be called on the same thread, and other threads wait in between.
 */
#include "platform/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/sjis.h"
#include "platform/userdirs.h"

// What a non-root HKEY points to. It holds the row id and not the path, so a handle stays tied to
// its key and notices when that key is deleted.
struct RegKeyHandle
{
    sqlite3_int64 id;
    // The rights asked for when the handle was opened; ResolveWith tests them on later calls.
    REGSAM access;
};

namespace {

// Root handles are plain numbers from this base and not pointers: base + 1 takes kRootIds[1], the
// key with id 2. The ids must match the rows that OpenHive inserts.
constexpr std::uintptr_t kRootBase = 0x80000000u;
constexpr sqlite3_int64 kRootIds[] = {1, 2, 3};  // classes root, current user, local machine
constexpr int kBusyTimeoutMs = 15000;
// How often a read snapshot that was refused as busy is asked for again (1 ms apart).
constexpr int kReadRetries = 1000;
// Limit for one path component, not for the whole path.
constexpr std::size_t kMaxKeyNameBytes = 255;

// Names meet without regard to ASCII case; the second byte of a double-byte character is
// never folded, so two different Shift-JIS characters never meet.
std::string FoldName(std::string_view name)
{
    return SjisToLowerAscii(name);
}

// Cuts a path at backslashes and drops empty parts, so "\A\\B\" gives A and B. It steps by whole
// characters because the second byte of a Shift-JIS character can itself be 0x5C, the code of the
// backslash. Null or empty gives no parts, which the open and create calls take as the key itself.
std::vector<std::string> SplitPath(const char* subKey)
{
    std::vector<std::string> parts;
    if (!subKey)
        return parts;
    const std::string_view s(subKey);
    std::string cur;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = SjisCharLen(s, i);
        if (len == 1 && s[i] == '\\') {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is emptied before the next part
            // is collected.
            cur.clear();
        } else {
            cur.append(s.substr(i, len));
        }
        i += len;
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    return parts;
}

// Owns one prepared statement. When the SQL cannot be prepared, Bind does nothing and Step returns
// SQLITE_ERROR, so callers need to check only the result of Step. Int and Blob may be called only
// after Step gave SQLITE_ROW.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement& Bind(int i, sqlite3_int64 v)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& Bind(int i, std::string_view v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
        // FoldName may be passed. Names are bound as blobs because they are Shift-JIS and not
        // UTF-8.
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int i, const BYTE* data, DWORD size)
    {
        // A null pointer would bind SQL NULL, which the NOT NULL data column refuses. The ""
        // stands in so that a value of size 0 is stored as an empty blob.
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, i, size ? static_cast<const void*>(data) : "", static_cast<int>(size),
                              SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    sqlite3_int64 Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string Blob(int col)
    {
        const void* p = sqlite3_column_blob(m_stmt, col);
        const int n = sqlite3_column_bytes(m_stmt, col);
        // SQLite returns a null pointer for a blob of length zero, which becomes an empty string
        // here.
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

struct Hive
{
    sqlite3* db = nullptr;
    std::string path;
    // While this is above 0 the connection is pinned: Db does not look at the path again and
    // RegCloseHive does nothing.
    int depth = 0;       // nesting of RegBeginTransaction
    bool failed = false; // a write inside the transaction failed: roll it back
};

// Recursive because the thread inside RegBeginTransaction already holds it when it calls the other
// functions, which lock it again. It guards g_hive and g_handles.
std::recursive_mutex g_mutex;
Hive g_hive;
// The handles now open. A pointer is looked up here before it is followed, so a closed or made-up
// handle gives ERROR_INVALID_HANDLE and its memory is not read.
std::unordered_set<RegKeyHandle*> g_handles;

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void CloseHive()
{
    if (g_hive.db)
        sqlite3_close_v2(g_hive.db);
    g_hive.db = nullptr;
    g_hive.path.clear();
    g_hive.depth = 0;
    g_hive.failed = false;
}

// Replaces the current connection with one for path and creates folder, file and tables as needed.
// g_hive is filled in only at the two successful ends, so after a failure g_hive.db stays null,
// which is what Db hands on to its callers.
bool OpenHive(const std::string& path)
{
    CloseHive();
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeUserFolder(path.substr(0, slash)))
        return false;
    // Made by us first so that the file (and the journal files SQLite gives the same mode)
    // is readable by the user only.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails, and it must still be closed.
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") &&
              Exec(db, "PRAGMA foreign_keys=OFF");
    // A hive whose tables are there opens without the write lock: a reader never waits behind
    // another process's saves, which could outlast the busy time-out.
    bool ready = false;
    if (ok) {
        // Looking for vals is enough: it is created after keys and in the same transaction, so
        // when it is visible the keys table and the root rows are there as well.
        Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'vals'");
        ready = st.Step() == SQLITE_ROW;
    }
    if (ok && ready) {
        g_hive.db = db;
        g_hive.path = path;
        return true;
    }
    // Takes the write lock first. Two processes may both find no tables; the second one waits
    // here, and then IF NOT EXISTS and OR IGNORE leave the first one's work as it is.
    ok = ok && Exec(db, "BEGIN IMMEDIATE");
    // AUTOINCREMENT keeps the id of a deleted key from being given to a new one, so an old handle
    // gets ERROR_KEY_DELETED and does not reach a different key. UNIQUE on fold allows one
    // spelling of a name per parent or key, and RegSetValueEx relies on it for its ON CONFLICT.
    // The roots have parent 0, which is no key's id.
    ok = ok && Exec(db,
                    "CREATE TABLE IF NOT EXISTS keys("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " parent INTEGER NOT NULL,"
                    " name BLOB NOT NULL,"
                    " fold BLOB NOT NULL,"
                    " UNIQUE(parent, fold));"
                    "CREATE TABLE IF NOT EXISTS vals("
                    " id INTEGER PRIMARY KEY,"
                    " key INTEGER NOT NULL,"
                    " name BLOB NOT NULL,"
                    " fold BLOB NOT NULL,"
                    " type INTEGER NOT NULL,"
                    " data BLOB NOT NULL,"
                    " UNIQUE(key, fold));"
                    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
                    " (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
                    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
                    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');");
    if (ok)
        ok = Exec(db, "COMMIT");
    else
        Exec(db, "ROLLBACK");
    if (!ok) {
        sqlite3_close_v2(db);
        return false;
    }
    g_hive.db = db;
    g_hive.path = path;
    return true;
}

// The connection for the current user folder (opened again when the folder changed).
// Reading a hive that does not exist yet creates nothing: only a write makes the file.
sqlite3* Db(bool create)
{
    // Inside a transaction the same connection must be kept, since opening another would close
    // this one and lose the transaction.
    if (g_hive.depth > 0)
        return g_hive.db;
    const std::string path = RegHivePath();
    if (!g_hive.db || g_hive.path != path) {
        if (!create && ::access(path.c_str(), F_OK) != 0)
            return nullptr;
        // The result is not needed: OpenHive clears g_hive first, so a failure is seen as a null
        // db below.
        OpenHive(path);
    }
    return g_hive.db;
}

// Chooses the error after Db(false) gave null: a file that does not exist reads as "not found",
// one that exists but did not open as ERROR_CANTOPEN.
LONG NoHive()
{
    return ::access(RegHivePath().c_str(), F_OK) != 0 ? ERROR_FILE_NOT_FOUND : ERROR_CANTOPEN;
}

// Compares the handle as a number without following it. The id is optional, for callers that only
// ask whether the handle is a root.
bool IsRoot(HKEY key, sqlite3_int64* id)
{
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if (v < kRootBase || v > kRootBase + 2)
        return false;
    if (id)
        *id = kRootIds[v - kRootBase];
    return true;
}

bool KeyExists(sqlite3* db, sqlite3_int64 id)
{
    Statement st(db, "SELECT 1 FROM keys WHERE id = ?");
    st.Bind(1, id);
    return st.Step() == SQLITE_ROW;
}

// Resolves a handle to its key id and access; a deleted key gives ERROR_KEY_DELETED.
LONG Resolve(sqlite3* db, HKEY key, sqlite3_int64& id, REGSAM& access)
{
    if (IsRoot(key, &id)) {
        access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    if (!key || !g_handles.count(key))
        return ERROR_INVALID_HANDLE;
    id = key->id;
    access = key->access;
    return KeyExists(db, id) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Resolve, and ERROR_ACCESS_DENIED unless the handle was opened with all of the needed rights.
LONG ResolveWith(sqlite3* db, HKEY key, REGSAM needed, sqlite3_int64& id)
{
    REGSAM access = 0;
    const LONG rc = Resolve(db, key, id, access);
    if (rc != ERROR_SUCCESS)
        return rc;
    // All needed bits must be present: with needed 3 and access 1 the masked result is 1, so the
    // call is denied.
    return (access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// -1: missing; -2: error.
sqlite3_int64 FindChild(sqlite3* db, sqlite3_int64 parent, const std::string& name)
{
    Statement st(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    st.Bind(1, parent).Bind(2, FoldName(name));
    const int rc = st.Step();
    if (rc == SQLITE_ROW)
        return st.Int(0);
    // Real ids are positive, so the negative results cannot be mistaken for a key.
    return rc == SQLITE_DONE ? -1 : -2;
}

// Walks down the existing sub-keys of id; a step that cannot be read gives readError.
LONG WalkDown(sqlite3* db, sqlite3_int64& id, const std::vector<std::string>& parts, LONG readError)
{
    // The id moves down with each step, so after a failure it names the last key found and not the
    // target. An empty list leaves it unchanged and succeeds.
    for (const std::string& part : parts) {
        const sqlite3_int64 child = FindChild(db, id, part);
        if (child == -2)
            return readError;
        if (child < 0)
            return ERROR_FILE_NOT_FOUND;
        id = child;
    }
    return ERROR_SUCCESS;
}

// A value's bytes into the caller's buffer: with no buffer only the size is told.
LONG CopyData(const std::string& bytes, BYTE* data, DWORD* size)
{
    // For a 10-byte value, a 4-byte buffer gives ERROR_MORE_DATA with *size set to 10 and nothing
    // copied, and a null buffer gives success with the same size. Callers must already have
    // refused a buffer without a size.
    const DWORD needed = static_cast<DWORD>(bytes.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, bytes.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

// One write: its own transaction unless it runs inside RegBeginTransaction.
class WriteScope
{
public:
    // A nested scope starts nothing and counts as ok; the outermost transaction already covers it.
    explicit WriteScope(sqlite3* db) : m_db(db), m_own(g_hive.depth == 0)
    {
        m_ok = !m_own || Exec(db, "BEGIN IMMEDIATE");
    }
    bool ok() const { return m_ok; }
    // Every path after a successful start should end here, as it decides between commit and
    // rollback. In a scope of its own, only ERROR_SUCCESS is committed, and a commit that fails is
    // rolled back and reported as ERROR_CANTWRITE.
    LONG Finish(LONG result)
    {
        if (!m_own) {
            // "Not found" and "access denied" are returned before the call has changed a row, so
            // they do not spoil the surrounding transaction. Other errors mark it failed, and
            // RegEndTransaction then rolls back all of it.
            if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND && result != ERROR_ACCESS_DENIED)
                g_hive.failed = true;
            m_done = true;
            return result;
        }
        m_done = true;
        if (result == ERROR_SUCCESS) {
            if (Exec(m_db, "COMMIT"))
                return result;
            result = ERROR_CANTWRITE;
        }
        Exec(m_db, "ROLLBACK");
        return result;
    }
    ~WriteScope()
    {
        // Covers a scope left without Finish, so that no transaction stays open on the shared
        // connection.
        if (!m_done && m_own && m_ok)
            Exec(m_db, "ROLLBACK");
    }

private:
    sqlite3* m_db;
    bool m_own;
    bool m_ok;
    bool m_done = false;
};

// The new handle belongs to the caller until RegCloseKey deletes it. Call with g_mutex held.
HKEY NewHandle(sqlite3_int64 id, REGSAM access)
{
    auto* h = new RegKeyHandle{id, access};
    g_handles.insert(h);
    return h;
}

bool ValidComponent(const std::string& name)
{
    return name.size() <= kMaxKeyNameBytes;
}

}  // namespace

// Worked out anew on each call, which is how Db notices that the user folder has changed.
std::string RegHivePath()
{
    return SjisPathToLocal(GetConfigFolder()) + "/registry.db";
}

void RegCloseHive()
{
    std::lock_guard lock(g_mutex);
    // Closing within a transaction would drop its writes, so the call is then ignored. The next
    // access opens the hive again through Db.
    if (g_hive.depth == 0)
        CloseHive();
}

// On success the mutex stays locked and depth goes up by one, so each successful call needs one
// RegEndTransaction. On failure the mutex is released and no end call may follow. Only the
// outermost call runs a BEGIN; nested ones just count.
LONG RegBeginTransaction(BOOL write)
{
    g_mutex.lock();
    sqlite3* db = Db(write);
    if (!db) {
        g_mutex.unlock();
        return write ? ERROR_CANTOPEN : NoHive();
    }
    if (g_hive.depth == 0) {
        // A plain BEGIN takes no lock and no snapshot until the first read, which is why the read
        // case goes on to the loop below.
        bool ok = Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (ok && !write) {
            // Take the read snapshot now, not at the first query. A reader can be told "busy"
            // without waiting while a writer in another process resets the log; it tries again,
            // as reads outside a snapshot could mix two saves.
            for (int attempt = 0;; ++attempt) {
                int rc;
                {
                    // The root rows are always in the table, so a working read gives SQLITE_ROW.
                    // The inner block finalizes the statement before the transaction is rolled
                    // back.
                    Statement st(db, "SELECT 1 FROM keys LIMIT 1");
                    rc = st.Step();
                }
                ok = rc == SQLITE_ROW;
                // Busy, and the log's "protocol" answer under heavy contention, pass: try again.
                const int primary = rc & 0xFF;
                // The low byte of an extended code is its primary code: 517 (busy snapshot) & 0xFF
                // is 5, SQLITE_BUSY. Other errors end the loop at once. The last try is attempt
                // 1000, after 1000 pauses of 1 ms, so roughly a second or more of waiting.
                if (ok || (primary != SQLITE_BUSY && primary != SQLITE_PROTOCOL && primary != SQLITE_LOCKED) ||
                    attempt == kReadRetries)
                    break;
                Exec(db, "ROLLBACK");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!Exec(db, "BEGIN"))
                    break;
            }
            // Also reached when the BEGIN in the loop failed. The ROLLBACK clears whatever is
            // still open, since SQLite refuses a BEGIN inside a transaction.
            if (!ok) {
                Exec(db, "ROLLBACK");
                // No snapshot under this much contention: the write lock still gives one
                // consistent view, after waiting for the writer's save to end.
                ok = Exec(db, "BEGIN IMMEDIATE");
            }
        }
        if (!ok) {
            g_mutex.unlock();
            return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
        g_hive.failed = false;
    }
    ++g_hive.depth;
    return ERROR_SUCCESS;
}

// Ends one level, and only the last one commits or rolls back. One level ended with FALSE dooms
// the whole: if the inner call passes FALSE and the outer TRUE, the inner returns success, and the
// outer rolls back and returns ERROR_CANTWRITE.
LONG RegEndTransaction(BOOL commit)
{
    std::lock_guard lock(g_mutex);
    // Without a matching begin there is no extra lock to release, so this returns before the
    // unlock below.
    if (g_hive.depth <= 0)
        return ERROR_INVALID_PARAMETER;
    LONG result = ERROR_SUCCESS;
    if (!commit)
        g_hive.failed = true;
    if (--g_hive.depth == 0) {
        if (g_hive.failed) {
            Exec(g_hive.db, "ROLLBACK");
            // A rollback the caller asked for is a success; it is an error only when a commit was
            // wanted.
            result = commit ? ERROR_CANTWRITE : ERROR_SUCCESS;
        } else if (!Exec(g_hive.db, "COMMIT")) {
            Exec(g_hive.db, "ROLLBACK");
            result = ERROR_CANTWRITE;
        }
        g_hive.failed = false;
    }
    g_mutex.unlock();  // the lock taken by RegBeginTransaction
    return result;
}

// Opens an existing key and creates nothing. The requested access is recorded in the new handle as
// given.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    sqlite3_int64 id = 0;
    REGSAM parentAccess = 0;
    LONG rc = Resolve(db, key, id, parentAccess);
    if (rc == ERROR_SUCCESS)
        rc = WalkDown(db, id, SplitPath(subKey), ERROR_CANTREAD);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = NewHandle(id, access);
    return ERROR_SUCCESS;
}

// Walks the path and inserts the missing keys in one write, so that outside a larger transaction
// either the whole chain appears or none of it.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM access, void*, HKEY* result,
                    DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(true);
    if (!db)
        return ERROR_CANTOPEN;
    const std::vector<std::string> parts = SplitPath(subKey);
    // Lengths are checked before the write begins, so a bad component late in the path leaves no
    // keys behind.
    for (const std::string& part : parts)
        if (!ValidComponent(part))
            return ERROR_INVALID_PARAMETER;
    WriteScope scope(db);
    if (!scope.ok())
        return ERROR_CANTWRITE;
    sqlite3_int64 id = 0;
    REGSAM parentAccess = 0;
    LONG rc = Resolve(db, key, id, parentAccess);
    if (rc != ERROR_SUCCESS)
        return scope.Finish(rc);
    bool created = false;
    for (const std::string& part : parts) {
        sqlite3_int64 child = FindChild(db, id, part);
        if (child == -2)
            return scope.Finish(ERROR_CANTWRITE);
        if (child < 0) {
            // The right is needed once, at the first missing key; the keys below it were made by
            // this same call. With A present, creating A\B\C checks at B only.
            if (!created && !(parentAccess & KEY_CREATE_SUB_KEY))
                return scope.Finish(ERROR_ACCESS_DENIED);
            Statement ins(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
            ins.Bind(1, id).Bind(2, part).Bind(3, FoldName(part));
            if (ins.Step() != SQLITE_DONE)
                return scope.Finish(ERROR_CANTWRITE);
            child = sqlite3_last_insert_rowid(db);
            created = true;
        }
        id = child;
    }
    // The handle is made after the commit, so a failed commit leaves no handle to a key that was
    // never stored.
    rc = scope.Finish(ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS)
        return rc;
    // One new component is enough to report a new key. An empty path reports an existing one.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(id, access);
    return ERROR_SUCCESS;
}

// Roots are not allocated, so closing them does nothing. Closing needs neither the hive nor the
// key, so a handle to a deleted key can still be closed.
LONG RegCloseKey(HKEY key)
{
    if (IsRoot(key, nullptr))
        return ERROR_SUCCESS;
    std::lock_guard lock(g_mutex);
    if (!key || !g_handles.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

// A null name means the value whose name is empty.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    sqlite3_int64 id = 0;
    const LONG rc = ResolveWith(db, key, KEY_QUERY_VALUE, id);
    if (rc != ERROR_SUCCESS)
        return rc;
    Statement st(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
    st.Bind(1, id).Bind(2, FoldName(name ? name : ""));
    const int step = st.Step();
    if (step == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (step != SQLITE_ROW)
        return ERROR_CANTREAD;
    // Set before the copy, so the caller learns the type even when the buffer is too small.
    if (type)
        *type = static_cast<DWORD>(st.Int(0));
    return CopyData(st.Blob(1), data, size);
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(true);
    if (!db)
        return ERROR_CANTOPEN;
    WriteScope scope(db);
    if (!scope.ok())
        return ERROR_CANTWRITE;
    sqlite3_int64 id = 0;
    const LONG rc = ResolveWith(db, key, KEY_SET_VALUE, id);
    if (rc != ERROR_SUCCESS)
        return scope.Finish(rc);
    const std::string n = name ? name : "";
    // An existing value keeps its place in the enumeration and the spelling of its name.
    Statement st(db,
                 "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                 " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.Bind(1, id).Bind(2, n).Bind(3, FoldName(n)).Bind(4, static_cast<sqlite3_int64>(type)).BindBlob(5, data, size);
    return scope.Finish(st.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE);
}

LONG RegDeleteValue(HKEY key, const char* name)
{
    std::lock_guard lock(g_mutex);
    // Does not create the hive: without a file there is nothing to delete.
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    WriteScope scope(db);
    if (!scope.ok())
        return ERROR_CANTWRITE;
    sqlite3_int64 id = 0;
    const LONG rc = ResolveWith(db, key, KEY_SET_VALUE, id);
    if (rc != ERROR_SUCCESS)
        return scope.Finish(rc);
    Statement st(db, "DELETE FROM vals WHERE key = ? AND fold = ?");
    st.Bind(1, id).Bind(2, FoldName(name ? name : ""));
    if (st.Step() != SQLITE_DONE)
        return scope.Finish(ERROR_CANTWRITE);
    // A DELETE that matches no row still ends in SQLITE_DONE, so the row count tells whether the
    // value existed.
    return scope.Finish(sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

// Deletes one key with its values, but not a key that has sub-keys: those must be deleted first,
// from the bottom up. The path must name at least one component, so the key behind the handle, a
// root included, cannot delete itself.
LONG RegDeleteKey(HKEY key, const char* subKey)
{
    const std::vector<std::string> parts = SplitPath(subKey);
    if (parts.empty())
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    WriteScope scope(db);
    if (!scope.ok())
        return ERROR_CANTWRITE;
    sqlite3_int64 id = 0;
    REGSAM access = 0;
    LONG rc = Resolve(db, key, id, access);
    if (rc == ERROR_SUCCESS)
        rc = WalkDown(db, id, parts, ERROR_CANTWRITE);
    if (rc != ERROR_SUCCESS)
        return scope.Finish(rc);
    {
        Statement kids(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        kids.Bind(1, id);
        const int step = kids.Step();
        if (step == SQLITE_ROW)
            return scope.Finish(ERROR_ACCESS_DENIED);
        if (step != SQLITE_DONE)
            return scope.Finish(ERROR_CANTWRITE);
    }
    // The tables have no foreign key between them, so the values must be removed by hand or they
    // would stay behind without a key.
    Statement dv(db, "DELETE FROM vals WHERE key = ?");
    dv.Bind(1, id);
    Statement dk(db, "DELETE FROM keys WHERE id = ?");
    dk.Bind(1, id);
    if (dv.Step() != SQLITE_DONE || dk.Step() != SQLITE_DONE)
        return scope.Finish(ERROR_CANTWRITE);
    return scope.Finish(ERROR_SUCCESS);
}

namespace {

// The size counts the NUL on the way in but not on the way out: a 5-byte name needs *outSize of at
// least 6 and sets it to 5. When the buffer is too small, *outSize is left as it was.
LONG CopyName(const std::string& name, char* out, DWORD* outSize)
{
    if (!out || !outSize)
        return ERROR_INVALID_PARAMETER;
    if (*outSize <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *outSize = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

// The index is a position in the sorted list at the time of the call. Deleting the key at index 0
// moves the next one to 0, so a loop that deletes while it counts up skips keys.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass, DWORD* classSize,
                  void*)
{
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    sqlite3_int64 id = 0;
    LONG rc = ResolveWith(db, key, KEY_ENUMERATE_SUB_KEYS, id);
    if (rc != ERROR_SUCCESS)
        return rc;
    Statement st(db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold, name LIMIT 1 OFFSET ?");
    st.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(index));
    const int step = st.Step();
    if (step == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (step != SQLITE_ROW)
        return ERROR_CANTREAD;
    rc = CopyName(st.Blob(0), name, nameSize);
    // Keys have no stored class, so an empty one is reported.
    if (rc == ERROR_SUCCESS && keyClass && classSize && *classSize > 0) {
        keyClass[0] = '\0';
        *classSize = 0;
    }
    return rc;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    sqlite3* db = Db(false);
    if (!db)
        return NoHive();
    sqlite3_int64 id = 0;
    LONG rc = ResolveWith(db, key, KEY_QUERY_VALUE, id);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Ordering by row id lists values in the order they were added; RegSetValueEx keeps the row
    // when it overwrites a value.
    Statement st(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    st.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(index));
    const int step = st.Step();
    if (step == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (step != SQLITE_ROW)
        return ERROR_CANTREAD;
    // The name is copied before the data. If the data then gives ERROR_MORE_DATA, *nameSize
    // already holds the name's length, so the caller must set it back to the buffer size before
    // trying again.
    rc = CopyName(st.Blob(0), name, nameSize);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = static_cast<DWORD>(st.Int(1));
    return CopyData(st.Blob(2), data, dataSize);
}
