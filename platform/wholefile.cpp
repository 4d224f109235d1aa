/*
 * Reads, replaces and appends whole files through raw descriptors, and clears out stray temporary
 * files. Replacing and appending share one write loop; replacing works on a hidden sibling file
 * and renames it into place, and the clean-up recognises leftovers by that same name pattern, so
 * the two must change together.
 */
#include "platform/wholefile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

int WriteAllBytes(int fd, std::string_view data)
{
    // Bytes already accepted: if 4 of 10 are taken, the next write starts at offset 4 with 6 left.
    // Empty data returns 0 without a write.
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // No progress at all would loop for ever.
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

bool ReadWholeFile(const std::string& localPath, std::string& data, int* error)
{
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    // O_NONBLOCK keeps the open of a pipe with no writer from hanging before the type check below
    // can refuse it.
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(errno);
    // A successful fstat leaves errno alone, so zero here lets a folder or device be told from a
    // failed call and reported as EINVAL.
    errno = 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno != 0 ? errno : EINVAL;
        ::close(fd);
        return fail(code);
    }
    std::string out;
    char buf[65536];
    int code = 0;
    // A file larger than memory holds (its size is the file's to say) cannot be read: an error,
    // never an exception.
    try {
        // The size is only a hint: the loop reads until end of file, so a file that grows
        // meanwhile is still read to its end.
        out.reserve(static_cast<std::size_t>(st.st_size));
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                code = errno;
                break;
            }
            if (n == 0)
                break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        code = ENOMEM;
    } catch (const std::length_error&) {
        code = ENOMEM;
    }
    ::close(fd);
    if (code != 0)
        return fail(code);
    // The caller's string changes only here, after a complete read.
    data = std::move(out);
    return true;
}

bool ReplaceWholeFile(const std::string& localPath, std::string_view data)
{
    std::string target = localPath;
    // Write through a symbolic link to the file it names, so the link stays a link.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    mode_t mode = 0644;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    const std::size_t slash = target.rfind('/');
    // "/a/b.txt" gives folder "/a" and temporary "/a/.b.txt.XXXXXX"; a bare "b.txt" gives ".".
    // Staying in one folder keeps the rename within one file system.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with mode 0600, hence the fchmod. The fsync must come before the
    // rename, or a crash could leave the new name on unwritten data.
    bool ok = WriteAllBytes(fd, data) == 0 && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself last.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so a failed folder sync does not change the result.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {

// The name mkstemp makes of ".<name>.XXXXXX".
bool IsTemporaryName(const std::string& name)
{
    constexpr std::size_t kSuffix = 6;
    // The shortest match has nine characters, such as ".a.Ab12Cd".
    if (name.size() < 1 + 1 + 1 + kSuffix || name[0] != '.' || name[name.size() - kSuffix - 1] != '.')
        return false;
    for (std::size_t i = name.size() - kSuffix; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

int RemoveLeftoverTemporaries(const std::string& localFolder)
{
    DIR* dir = ::opendir(localFolder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name))
            continue;
        struct stat st;
        // With AT_SYMLINK_NOFOLLOW a link is judged as itself, so it is skipped.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool AppendWholeFile(const std::string& localPath, std::string_view data)
{
    const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    // A failure midway can leave part of the data appended.
    const bool ok = WriteAllBytes(fd, data) == 0;
    return (::close(fd) == 0) && ok;
}
