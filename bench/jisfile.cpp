// Converts a file between Shift-JIS and ISO-2022-JP with the client's converters, writing the
// result to standard output; or writes the benchmark text.
//   jisfile -j FILE      Shift-JIS to ISO-2022-JP
//   jisfile -s FILE      ISO-2022-JP to Shift-JIS
//   jisfile --sample N   the mixed text of N bytes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jis/jisconv.h"
#include "mixedtext.h"

namespace {

constexpr std::size_t kRunBytes = 64 * 1024;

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
    int fd = ::open(argv[2], O_RDONLY);
    if (fd < 0) {
        std::fprintf(stderr, "jisfile: cannot read %s\n", argv[2]);
        return 1;
    }
    // The client converts one line at a time; the file goes through in runs of whole lines,
    // each run a fresh conversion as a received or sent line is. Every line of ISO-2022-JP
    // ends in ASCII, so the runs give the bytes that one whole-file conversion would. The
    // runs are read into one buffer that stays in the caches; a longer line makes it grow.
    std::string buf(2 * kRunBytes + 1, '\0');
    std::size_t have = 0;
    bool eof = false;
    std::string out;
    while (!eof || have > 0) {
        if (!eof) {
            if (buf.size() - 1 - have < kRunBytes)
                buf.resize(buf.size() * 2);
            ssize_t n = ::read(fd, buf.data() + have, kRunBytes);
            if (n < 0) {
                std::fprintf(stderr, "jisfile: cannot read %s\n", argv[2]);
                ::close(fd);
                return 1;
            }
            eof = n == 0;
            have += static_cast<std::size_t>(n);
        }
        std::size_t cut = have;
        if (!eof) {
            std::size_t lf = buf.rfind('\n', have - 1);
            if (lf == std::string::npos)
                continue; // no whole line yet: read on
            cut = lf + 1;
        }
        bool ok;
        if (toJis) {
            std::size_t count = 0;
            // The last run takes the terminating zero too, which closes its escape run.
            buf[have] = 0;
            std::size_t n = cut + (eof && cut == have ? 1 : 0);
            auto jis = SjisToJisBuffer(buf.data(), n, count);
            ok = std::fwrite(jis.get(), 1, count, stdout) == count;
        } else {
            JisToSjisBuffer(buf.data(), cut, out);
            ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
        }
        if (!ok) {
            ::close(fd);
            return 1;
        }
        std::memmove(buf.data(), buf.data() + cut, have - cut);
        have -= cut;
    }
    ::close(fd);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
