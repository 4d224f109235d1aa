// Converts a file between Shift-JIS and ISO-2022-JP with the client's converters, writing the
// result to standard output; or writes the benchmark text.
//   jisfile -j FILE      Shift-JIS to ISO-2022-JP
//   jisfile -s FILE      ISO-2022-JP to Shift-JIS
//   jisfile --sample N   the mixed text of N bytes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "irc/jisconv.h"
#include "mixedtext.h"

namespace {

constexpr std::size_t kRunBytes = 64 * 1024;

// The file is mapped, not read: a fresh heap copy of it would cost more page faults than the
// conversion itself takes.
struct MappedFile
{
    const char* data = nullptr;
    std::size_t size = 0;
    bool Open(const char* path)
    {
        int fd = ::open(path, O_RDONLY);
        if (fd < 0)
            return false;
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0;
        if (ok && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            ok = p != MAP_FAILED;
            if (ok) {
                data = static_cast<const char*>(p);
                size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
        return ok;
    }
    ~MappedFile()
    {
        if (data)
            ::munmap(const_cast<char*>(data), size);
    }
};

bool Write(const char* p, std::size_t n)
{
    return std::fwrite(p, 1, n, stdout) == n && std::fflush(stdout) == 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: jisfile -j FILE | -s FILE | --sample BYTES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    if (std::strcmp(argv[1], "--sample") == 0) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(argv[2], &end, 10);
        if (!end || *end || n == 0 || n > (1ull << 30))
            return Usage();
        std::string s = mixedtext::Make(static_cast<std::size_t>(n));
        return Write(s.data(), s.size()) ? 0 : 1;
    }
    bool toJis = std::strcmp(argv[1], "-j") == 0;
    if (!toJis && std::strcmp(argv[1], "-s") != 0)
        return Usage();
    MappedFile file;
    if (!file.Open(argv[2])) {
        std::fprintf(stderr, "jisfile: cannot read %s\n", argv[2]);
        return 1;
    }
    // The client converts one line at a time; the file goes through in runs of whole lines,
    // each run a fresh conversion as a received or sent line is. Every line of ISO-2022-JP
    // ends in ASCII, so the runs give the bytes that one whole-file conversion would.
    std::string_view data(file.data ? file.data : "", file.size);
    std::size_t pos = 0;
    std::string out;
    while (pos < data.size()) {
        std::size_t cut = pos + kRunBytes;
        if (cut >= data.size()) {
            cut = data.size();
        } else {
            std::size_t lf = data.rfind('\n', cut - 1);
            if (lf == std::string_view::npos || lf < pos)
                lf = data.find('\n', cut);
            cut = lf == std::string_view::npos ? data.size() : lf + 1;
        }
        bool ok;
        if (toJis) {
            std::size_t count = 0;
            std::unique_ptr<char[]> jis;
            if (cut < data.size()) {
                jis = SjisToJisBuffer(data.data() + pos, cut - pos, count);
            } else {
                // The last run takes the terminating zero too, which closes its escape run.
                jis = SjisToJis(std::string(data.substr(pos)), count);
            }
            ok = std::fwrite(jis.get(), 1, count, stdout) == count;
        } else {
            JisToSjisBuffer(data.data() + pos, cut - pos, out);
            ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
        }
        if (!ok)
            return 1;
        pos = cut;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
