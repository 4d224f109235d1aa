/*
 * Turns offered names into local file names and does the file input and output of a transfer on a
 * plain descriptor. Paths stay Shift-JIS up to the system call and are converted just before it. A
 * CDccFile is opened, written in order and closed; runs of zeros may be skipped on the way, and
 * Finish, which Close also calls, then sets the length. Failures of the writing calls leave their
 * errno value in m_nError, from which GetErrorText makes its text.
 */
#include "irc/dcc/dccfile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sjis.h"
#include "platform/wholefile.h"

namespace {

// Index just after the last separator ("/" or a "\" that is not a trail byte), 0 when none.
std::size_t NameStart(const std::string& path)
{
    std::size_t start = 0;
    // Steps by whole characters, because the second byte of a pair can be 0x5C: in the bytes 83 5C
    // the "\" belongs to the character and is passed over.
    for (std::size_t i = 0; i < path.size(); i += SjisCharLen(path, i)) {
        if (path[i] == '/' || (path[i] == '\\' && SjisCharLen(path, i) == 1))
            start = i + 1;
    }
    return start;
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != "..";
}

} // namespace

BOOL MakeDccFileName(const std::string& offered, std::string& name)
{
    // name is overwritten even when the result is FALSE.
    name = offered.substr(NameStart(offered));
    if (!IsPlainName(name))
        return FALSE;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    }
    // What the file system is given must still be one name in the folder, whatever the
    // conversion makes of broken pairs.
    const std::string local = SjisPathToLocal(name);
    return IsPlainName(local) && local.find('/') == std::string::npos;
}

std::string DccBareName(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string DccJoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    // A final "\" that is a trail byte is no separator.
    bool sep = last == '/';
    if (last == '\\') {
        // The last byte alone can't tell, so the characters are walked from the front. For "ab\"
        // the last one starts at 2, which is size - 1: a separator. After a pair ending in 5C it
        // starts at size - 2.
        std::size_t i = 0, lastStart = 0;
        while (i < folder.size()) {
            lastStart = i;
            i += SjisCharLen(folder, i);
        }
        sep = lastStart == folder.size() - 1;
    }
    return sep ? folder + name : folder + "/" + name;
}

CDccFile::CDccFile(CDccFile&& other) noexcept
    : m_fd(other.m_fd), m_bHole(other.m_bHole), m_nError(other.m_nError), m_strPath(std::move(other.m_strPath))
{
    // The other's destructor calls Close; with -1 there it leaves the descriptor alone.
    other.m_fd = -1;
    other.m_bHole = false;
}

BOOL CDccFile::Open(const std::string& path, Mode mode)
{
    Close();
    m_strPath = path;
    int flags = O_CLOEXEC;
    switch (mode) {
    case ReadOnly: flags |= O_RDONLY; break;
    case CreateTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenOrCreate: flags |= O_WRONLY | O_CREAT | O_NOFOLLOW; break;
    }
    const std::string local = SjisPathToLocal(path);
    m_fd = ::open(local.c_str(), flags, 0644);
    m_nError = m_fd < 0 ? errno : 0;
    if (m_fd >= 0 && mode != ReadOnly) {
        // Only a regular file is written (not a device or a fifo that happens to have the name).
        struct stat st{};
        // Asks the open descriptor, not the path, so the answer is about the very file that was
        // opened.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            m_nError = EINVAL;
        }
    }
    return m_fd >= 0;
}

void CDccFile::Close()
{
    if (m_fd >= 0) {
        // Must come before the close: a skipped run at the end isn't in the file's length yet.
        Finish();
        ::close(m_fd);
    }
    m_fd = -1;
    m_bHole = false;
}

BOOL CDccFile::Write(const void* data, std::size_t length)
{
    const int error = WriteAllBytes(m_fd, std::string_view(static_cast<const char*>(data), length));
    if (error != 0)
        m_nError = error;
    return error == 0;
}

BOOL CDccFile::WriteSparse(const void* data, std::size_t length)
{
    const char* p = static_cast<const char*>(data);
    // An empty block counts as not zero and goes to Write.
    bool zero = length > 0;
    for (std::size_t i = 0; i < length && zero; i += 8) {
        std::uint64_t w = 0;
        // The last piece may be shorter than 8 bytes; the rest of w is already 0. A length of 20
        // is read as 8, 8 and 4.
        std::memcpy(&w, p + i, std::min<std::size_t>(8, length - i));
        zero = w == 0;
    }
    if (!zero) {
        m_bHole = false;
        return Write(data, length);
    }
    if (::lseek(m_fd, static_cast<off_t>(length), SEEK_CUR) < 0) {
        m_nError = errno;
        return FALSE;
    }
    m_bHole = true;
    return TRUE;
}

BOOL CDccFile::Finish()
{
    if (!m_bHole)
        return TRUE;
    // The position is where the data should end. After 4096 written and 4096 skipped bytes the
    // size is 4096 and the position 8192, so the file is extended to 8192. A file already longer
    // isn't cut.
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    struct stat st{};
    if (end < 0 || ::fstat(m_fd, &st) != 0) {
        m_nError = errno;
        return FALSE;
    }
    if (st.st_size < end && ::ftruncate(m_fd, end) != 0) {
        m_nError = errno;
        return FALSE;
    }
    m_bHole = false;
    return TRUE;
}

BOOL CDccFile::Seek(std::uint64_t position)
{
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        m_nError = errno;
        return FALSE;
    }
    // Finish takes the current position for the end, which no longer holds after a seek; call
    // Finish first to keep a skipped run at the end.
    m_bHole = false;
    return TRUE;
}

BOOL CDccFile::GetSize(std::uint64_t& size) const
{
    struct stat st{};
    if (::fstat(m_fd, &st) != 0)
        return FALSE;
    size = static_cast<std::uint64_t>(st.st_size);
    return TRUE;
}

std::string CDccFile::GetErrorText(int nError) const
{
    if (nError == 0)
        return std::string();
    const char* reason = ::strerrordesc_np(nError);
    std::string text = DccBareName(m_strPath) + ": " + (reason ? reason : "error");
    text.resize(SjisCutLength(text, 255));
    return text;
}

int DccFileStatus(const std::string& path, std::uint64_t& size)
{
    struct stat st{};
    if (::lstat(SjisPathToLocal(path).c_str(), &st) == 0) {
        size = static_cast<std::uint64_t>(st.st_size);
        return 1;
    }
    // Only ENOENT counts as absent. A link with no target exists here, since lstat looks at the
    // link itself.
    return errno == ENOENT ? 0 : -1;
}
