/*
 * Drives an asynchronous TCP socket class over loopback connections, against Qt peers, scripted
 * SOCKS proxies and real proxy programs. An owner object gets the socket's notices as window
 * messages, records their codes in order and takes the received chunks from inside the message
 * handler. The tests start an operation, pump messages until a notice or a byte count shows up,
 * and then compare the recorded codes and bytes with what was expected. Socket calls that return 0
 * have often only been started, so their outcome is read from the notices. The last groups also
 * check the harness that starts and stops the external peer programs.
 */
#include "net/asynctcpsocket.h"

#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/peers/peers.h"
#include "tests/testutil.h"

namespace {

const int kMiB = 1 << 20;

// Bytes that show a lost, doubled or reordered chunk.
std::string Pattern(size_t n, uint32_t seed)
{
    // The same n and seed give the same bytes, so a test can rebuild what it sent. Different seeds
    // keep two streams apart.
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Keeps bits 23 to 30 of the generator. The low bits of such a generator repeat after a
        // few steps (bit 0 just alternates), which would let a shifted or doubled chunk look
        // right.
        s[i] = static_cast<char>(x >> 23);
    }
    return s;
}

// Takes ints so that protocol bytes above 0x7F, such as 0xFF, can stand in a braced list without a
// narrowing error where char is signed.
QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(static_cast<char>(v));
    return a;
}

// A message the owner posts to itself; recorded among the codes as kMark.
constexpr UINT WM_TEST_MARK = WM_APP + 50;
constexpr int kMark = -1;

// The owner of a socket: records the codes and takes each chunk as it is announced.
class COwner : public CMessageTarget
{
public:
    // Endpoint sets this once both objects exist. While it is null, notices are still recorded but
    // no chunk is taken.
    CAsyncTcpSocket* sock = nullptr;
    // Holds the codes in order of arrival, and several tests compare the whole vector, so an
    // additional or reordered notice fails them.
    std::vector<int> codes;
    std::string data;
    std::vector<size_t> chunkSizes;
    // Stays at npos until SOCKN_CLOSED comes, then holds the number of bytes taken by then.
    // Comparing it with the total shows that no data was still outstanding when the close was
    // told.
    size_t dataAtClose = std::string::npos;
    bool markAfterFirstChunk = false; // post WM_TEST_MARK when the first chunk was taken
    bool takeAll = false;              // take every announced chunk, not only the oldest
    std::vector<LPARAM> announced;     // lParam of each SOCKN_RECEIVED
    std::vector<LPARAM> fileErrors;    // lParam of each SOCKN_FILE_ERROR

    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    bool Has(int code) const { return Count(code) > 0; }
    // Looks at the whole history, so a code recorded earlier satisfies the wait at once. To wait
    // for a further notice of the same kind, compare Count with a value taken beforehand.
    bool WaitFor(int code, int ms = 5000)
    {
        return PumpUntil([&] { return Has(code); }, ms);
    }

protected:
    // Runs while a test pumps messages. It records the code first and then reacts to it, so the
    // order in codes is the order of delivery, whatever the handling does.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TEST_MARK)
            codes.push_back(kMark);
        // The mark message leaves here too. Its wParam is no socket code and must not be recorded
        // as one.
        if (msg != WM_SOCKET_NOTIFY)
            return 0;
        codes.push_back(static_cast<int>(wParam));
        if (wParam == SOCKN_RECEIVED && sock) {
            announced.push_back(lParam);
            // For SOCKN_RECEIVED, lParam is the number of chunks announced. Without takeAll one
            // chunk is taken per notice; with it the loop goes up to lParam and stops early at an
            // empty chunk.
            for (LPARAM i = 0; i < (takeAll ? lParam : 1); ++i) {
                const std::vector<char> chunk = sock->GetReceived();
                if (chunk.empty())
                    break; // taken at an earlier notice
                data.append(chunk.data(), chunk.size());
                chunkSizes.push_back(chunk.size());
                // The size is 1 only right after the first chunk was stored, so the mark is posted
                // once. It is posted from inside the handler, and so lands behind the messages
                // already waiting.
                if (markAfterFirstChunk && chunkSizes.size() == 1)
                    PostMessage(WM_TEST_MARK);
            }
        }
        if (wParam == SOCKN_CLOSED)
            dataAtClose = data.size();
        if (wParam == SOCKN_FILE_ERROR)
            fileErrors.push_back(lParam);
        return 0;
    }
};

// A socket with its owner.
struct Endpoint
{
    // Must stay before sock: members are built in declaration order, and the socket's constructor
    // takes the owner's address. In reverse, the socket is destroyed while its owner still exists.
    COwner owner;
    CAsyncTcpSocket sock;
    explicit Endpoint(const CSocksSettings* socks = nullptr) : sock(&owner, WM_SOCKET_NOTIFY, socks)
    {
        owner.sock = &sock;
    }
};

// The test's own TCP peer on 127.0.0.1: accepts one connection and keeps what it reads.
class CTestPeer
{
public:
    QTcpServer server;
    // The first accepted connection, null until the event loop has delivered it. Qt makes the
    // server its parent, so it is not deleted here.
    QTcpSocket* conn = nullptr;
    // Grows with everything read and is emptied only by a test that takes it. The scripted proxies
    // rely on its total size to know which request has arrived.
    QByteArray in;
    int connections = 0;
    // Called after the new bytes were added to in, so the callback sees all that has come so far
    // and not just the latest piece.
    std::function<void(CTestPeer&)> onData;

    CTestPeer()
    {
        // Port 0 lets the system choose a free port, which Port() then reports, so tests do not
        // collide on fixed numbers.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                // Counted before the check below, so a connection that is turned away shows in the
                // count as well.
                ++connections;
                // Later connections are aborted, so conn and in belong to a single link for the
                // life of the peer.
                if (conn) {
                    c->abort();
                    continue;
                }
                conn = c;
                QObject::connect(c, &QTcpSocket::readyRead, [this] {
                    in += conn->readAll();
                    if (onData)
                        onData(*this);
                });
            }
        });
    }
    int Port() const { return server.serverPort(); }
    void Write(const QByteArray& b)
    {
        conn->write(b);
        // Hands the bytes to the kernel now instead of at the next turn of the event loop. Tests
        // that want a reply and its following data to travel together, or single bytes to travel
        // apart, depend on this.
        conn->flush();
    }
};

CSocksSettings Socks(int version, int port)
{
    CSocksSettings s;
    s.bUseSocks = TRUE;
    // The settings field holds an index and not the version number: 1 stands for SOCKS 5 and 0 for
    // SOCKS 4.
    s.SocksVersion = version == 5 ? 1 : 0;
    s.SocksServer = "127.0.0.1";
    s.SocksPortNum = std::to_string(port);
    return s;
}

// 1 MiB each way over a connected socket and the test's peer, then the peer closes.
void Transfer(Endpoint& e, const std::function<QTcpSocket*()>& peerConn, const std::function<QByteArray()>& take = {})
{
    // The two directions use different seeds, so bytes echoed or delivered to the wrong side
    // cannot match.
    const std::string out = Pattern(kMiB, 1);
    const QByteArray back = QByteArray::fromStdString(Pattern(kMiB, 2));
    ASSERT_EQ(e.sock.Send(static_cast<int>(out.size()), out.data()), 0);
    // The socket may be told of its connection before Qt has delivered the accepted one to the
    // peer, so the peer's side has to be waited for separately.
    ASSERT_TRUE(PumpUntil([&] { return peerConn() != nullptr; }));
    QTcpSocket* c = peerConn();
    c->write(back);
    QByteArray got;
    // The condition also does the reading, collecting the peer's bytes at each poll. A CTestPeer
    // has already moved them from the socket into its own buffer, so its callers pass a take
    // function that empties that buffer; a bare QTcpSocket is read directly.
    ASSERT_TRUE(PumpUntil(
        [&] {
            got += take ? take() : c->readAll();
            return got.size() >= kMiB && e.owner.data.size() >= static_cast<size_t>(kMiB);
        },
        20000));
    EXPECT_TRUE(got.toStdString() == out);
    EXPECT_TRUE(e.owner.data == back.toStdString());
    EXPECT_TRUE(e.owner.Has(SOCKN_SENT));
    // Closes after both directions are complete, so the notices that follow can be checked as the
    // end of a clean link.
    c->disconnectFromHost();
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CLOSED));
    EXPECT_EQ(e.owner.dataAtClose, static_cast<size_t>(kMiB));
    // The close must be the last notice, with nothing told after it, and the next check wants it
    // told once.
    EXPECT_EQ(e.owner.codes.back(), SOCKN_CLOSED);
    EXPECT_EQ(e.owner.Count(SOCKN_CLOSED), 1);
    EXPECT_FALSE(e.owner.Has(SOCKN_SEND_ERROR) || e.owner.Has(SOCKN_RECEIVE_ERROR));
}

} // namespace

TEST(AsyncTcpSocket, DirectTransferBothWays)
{
    // Runs once with an address and once with a name that has to be resolved first.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        CTestPeer peer;
        Endpoint e;
        ASSERT_EQ(e.sock.Create(), 0);
        ASSERT_EQ(e.sock.Connect(host, std::to_string(peer.Port())), 0);
        ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECTED));
        // The exchange returns the bytes gathered so far and leaves the buffer empty, so none is
        // counted twice.
        Transfer(e, [&] { return peer.conn; }, [&] { return std::exchange(peer.in, QByteArray()); });
        EXPECT_EQ(e.sock.Close(), 0);
        // A second Close finds nothing open and returns 3, the code the other tests get for calls
        // made in the wrong state.
        EXPECT_EQ(e.sock.Close(), 3);
    }
}

// Sends 256 KiB, at least 64 chunks of 4096 bytes, and checks both the chunk limit and that the
// socket goes back to the message loop between chunks.
TEST(AsyncTcpSocket, TakesAtMost4096BytesPerReadEvent)
{
    CTestPeer peer;
    Endpoint e;
    ASSERT_EQ(e.sock.Create(), 0);
    ASSERT_EQ(e.sock.ConnectHost("127.0.0.1", peer.Port()), 0);
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECTED));
    ASSERT_TRUE(PumpUntil([&] { return peer.conn != nullptr; }));
    e.owner.markAfterFirstChunk = true;
    const std::string big = Pattern(256 * 1024, 3);
    peer.Write(QByteArray::fromStdString(big));
    ASSERT_TRUE(PumpUntil([&] { return e.owner.data.size() >= big.size(); }));
    EXPECT_TRUE(e.owner.data == big);
    // Equality also demands that at least one read was full; a socket that took smaller pieces
    // throughout would fail here.
    EXPECT_EQ(*std::max_element(e.owner.chunkSizes.begin(), e.owner.chunkSizes.end()), 4096u);
    // What was posted while the first chunk was taken is served before the chunks run out.
    const auto mark = std::find(e.owner.codes.begin(), e.owner.codes.end(), kMark);
    ASSERT_NE(mark, e.owner.codes.end());
    // Searches from the mark onwards. A later SOCKN_RECEIVED proves that the posted message got
    // its turn before the data was used up.
    EXPECT_NE(std::find(mark, e.owner.codes.end(), SOCKN_RECEIVED), e.owner.codes.end());
}

// A connected socket of ours and the test's peer.
struct Connected
{
    // Declared before the endpoint, so the socket is destroyed first and its peer still exists at
    // that moment.
    CTestPeer peer;
    Endpoint e;
    // The ASSERT macros return from this function only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. On success both ends are connected and
    // known to the test.
    void Open(bool bulk = false)
    {
        ASSERT_EQ(e.sock.Create(nullptr, bulk), 0);
        ASSERT_EQ(e.sock.ConnectHost("127.0.0.1", peer.Port()), 0);
        ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECTED));
        ASSERT_TRUE(PumpUntil([&] { return peer.conn != nullptr; }));
    }
};

TEST(AsyncTcpSocket, ABulkSocketTakesSeveralChunksPerReadEvent)
{
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open(true));
    c.e.owner.takeAll = true;
    // Everything is in the kernel before reading resumes: the first read finds it all.
    c.e.sock.SetReceiving(FALSE);
    // 262149 bytes, which is 64 chunks of 4096 and a rest of 5, so the last chunk is recognisable
    // by its size.
    const std::string big = Pattern(256 * 1024 + 5, 4);
    c.peer.Write(QByteArray::fromStdString(big));
    // An empty Qt write buffer means that the kernel has taken all of it, though it need not have
    // reached the other end yet. The short pump that follows allows for that and gives a wrongly
    // delivered chunk time to show.
    ASSERT_TRUE(PumpUntil([&] { return c.peer.conn->bytesToWrite() == 0; }));
    PumpFor(50);
    EXPECT_TRUE(c.e.owner.data.empty());
    c.e.sock.SetReceiving(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return c.e.owner.data.size() >= big.size(); }));
    EXPECT_TRUE(c.e.owner.data == big);
    // Each chunk as one read of 4096 bytes would give it.
    for (size_t i = 0; i + 1 < c.e.owner.chunkSizes.size(); ++i)
        ASSERT_EQ(c.e.owner.chunkSizes[i], 4096u) << i;
    EXPECT_EQ(c.e.owner.chunkSizes.back(), 5u);
    ASSERT_FALSE(c.e.owner.announced.empty());
    // The first notice announces 16 chunks, so a single read event took 16 * 4096 = 65536 bytes.
    EXPECT_EQ(c.e.owner.announced.front(), 16);
}

TEST(AsyncTcpSocket, StoppedReadingHoldsDataAndCloseUntilResumed)
{
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    EXPECT_TRUE(c.e.sock.IsReceiving());
    c.e.sock.SetReceiving(FALSE);
    EXPECT_FALSE(c.e.sock.IsReceiving());
    // Sends go on meanwhile.
    ASSERT_EQ(c.e.sock.Send(3, "abc"), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in == "abc"; }));
    const std::string msg = Pattern(10000, 5);
    c.peer.Write(QByteArray::fromStdString(msg));
    // Qt sends what is still buffered before it closes, so the data and the end of the stream are
    // both waiting while reading is stopped.
    c.peer.conn->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return c.peer.conn->state() == QAbstractSocket::UnconnectedState; }));
    // Time in which data or a close could wrongly be told; the two checks after it mean little
    // without it.
    PumpFor(100);
    EXPECT_TRUE(c.e.owner.data.empty());
    EXPECT_FALSE(c.e.owner.Has(SOCKN_CLOSED));
    c.e.sock.SetReceiving(TRUE);
    ASSERT_TRUE(c.e.owner.WaitFor(SOCKN_CLOSED));
    EXPECT_TRUE(c.e.owner.data == msg);
    // The held data must come before the held close: all 10000 bytes were taken when SOCKN_CLOSED
    // arrived.
    EXPECT_EQ(c.e.owner.dataAtClose, msg.size());
    EXPECT_EQ(c.e.owner.Count(SOCKN_CLOSED), 1);
    // Closed, the socket reads again when reopened.
    EXPECT_EQ(c.e.sock.Close(), 0);
    // Reading is on here because it was resumed above, and Close must leave it so.
    EXPECT_TRUE(c.e.sock.IsReceiving());
}

TEST(AsyncTcpSocket, ManySendsArriveInOrderAndTheLastIsTold)
{
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    // More than the kernel takes at once, in pieces of many sizes: most wait in the queue and
    // go out gathered, cut anywhere by the kernel.
    std::string all;
    for (int i = 0; all.size() < static_cast<size_t>(8 * kMiB); ++i) {
        // Sizes run from 1 to 70000 in no regular order: i = 0 gives 1, i = 1 gives 7920, i = 9
        // gives 71271 % 70000 + 1 = 1272. The index is also the seed, so pieces swapped in the
        // queue would show.
        const std::string piece = Pattern(1 + (i * 7919) % 70000, static_cast<uint32_t>(i));
        ASSERT_EQ(c.e.sock.Send(static_cast<int>(piece.size()), piece.data()), 0);
        all += piece;
    }
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in.size() >= static_cast<qsizetype>(all.size()); }, 20000));
    EXPECT_TRUE(c.peer.in.toStdString() == all);
    ASSERT_TRUE(c.e.owner.WaitFor(SOCKN_SENT));
    // Serves notices already posted before the count is taken; one arriving later would be
    // mistaken for the notice of the next send.
    ASSERT_TRUE(PumpPosted());
    // A send that goes straight out is told too.
    const int sent = c.e.owner.Count(SOCKN_SENT);
    ASSERT_EQ(c.e.sock.Send(2, "ok"), 0);
    // Compares with the earlier count because WaitFor would be satisfied by a notice from the
    // first part.
    ASSERT_TRUE(PumpUntil([&] { return c.e.owner.Count(SOCKN_SENT) == sent + 1; }));
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in.endsWith("ok"); }));
    EXPECT_FALSE(c.e.owner.Has(SOCKN_SEND_ERROR));
}

TEST(AsyncTcpSocket, SentNoticesCanBeTurnedOff)
{
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    c.e.sock.SetSentNotices(FALSE);
    // The 4 MiB send follows a 3-byte one, so both a small send and one likely to wait in the
    // queue have to stay silent.
    const std::string big = Pattern(4 * kMiB, 6);
    ASSERT_EQ(c.e.sock.Send(3, "abc"), 0);
    ASSERT_EQ(c.e.sock.Send(static_cast<int>(big.size()), big.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in.size() >= static_cast<qsizetype>(big.size() + 3); }, 20000));
    // A notice still in the message queue would escape the check below, so the queue is served
    // first.
    ASSERT_TRUE(PumpPosted());
    EXPECT_TRUE(c.peer.in.toStdString() == "abc" + big);
    EXPECT_FALSE(c.e.owner.Has(SOCKN_SENT));
}

// A file of known bytes in a folder of its own.
struct TempFile
{
    // Must come first: the path is built from it in the initializer list. QTemporaryDir removes
    // the folder and the file when the object goes.
    QTemporaryDir dir;
    std::string path;
    std::string bytes;
    explicit TempFile(size_t n) : path(dir.filePath("f.bin").toStdString()), bytes(Pattern(n, 9))
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
};

TEST(AsyncTcpSocket, FilePartsGoInOrderAmongBuffers)
{
    TempFile f(3 * kMiB + 17);
    // The test opens the descriptor and closes it itself at the end, after all parts have arrived.
    const int fd = ::open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    // More than the kernel takes at once: parts wait in the queue and are cut anywhere; a part
    // past the file's end sends what the file has.
    const size_t size = f.bytes.size();
    ASSERT_EQ(c.e.sock.Send(4, "head"), 0);
    ASSERT_EQ(c.e.sock.SendFile(fd, 1000, 2 * kMiB), 0);
    ASSERT_EQ(c.e.sock.Send(3, "mid"), 0);
    ASSERT_EQ(c.e.sock.SendFile(fd, 0, 10), 0);
    // Starts 5 bytes before the end and asks for 100, so 5 bytes go out and the shortfall is not
    // an error.
    ASSERT_EQ(c.e.sock.SendFile(fd, static_cast<long long>(size - 5), 100), 0);
    ASSERT_EQ(c.e.sock.Send(4, "tail"), 0);
    // Built from the same offsets as the calls above: 4 + 2097152 + 3 + 10 + 5 + 4 = 2097178
    // bytes. A part sent out of turn or from the wrong offset makes the comparison fail.
    const std::string want = "head" + f.bytes.substr(1000, 2 * kMiB) + "mid" + f.bytes.substr(0, 10) +
                             f.bytes.substr(size - 5) + "tail";
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in.size() >= static_cast<qsizetype>(want.size()); }, 20000));
    ASSERT_TRUE(c.e.owner.WaitFor(SOCKN_SENT));
    ASSERT_TRUE(PumpPosted());
    EXPECT_TRUE(c.peer.in.toStdString() == want);
    EXPECT_FALSE(c.e.owner.Has(SOCKN_SEND_ERROR));
    EXPECT_TRUE(c.e.owner.fileErrors.empty());
    // The file's own position is left alone.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
}

struct FileErrorCase
{
    // Becomes part of the generated test name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    bool directory; // else a file open for writing only
    bool queued;    // behind bytes still waiting
    // The errno value expected as lParam of SOCKN_FILE_ERROR.
    int error;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it the output would
// be the raw bytes of the struct.
void PrintTo(const FileErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class AsyncTcpSocketFileError : public ::testing::TestWithParam<FileErrorCase>
{
};

// Checks a file part that cannot be read, once when it can be tried at once and once when it waits
// behind other bytes. SendFile returns 0 either way, and the error comes later as a notice.
TEST_P(AsyncTcpSocketFileError, IsToldWithTheFilesErrnoAndStopsTheQueue)
{
    const FileErrorCase& t = GetParam();
    TempFile f(100);
    // Both descriptors open without error and fail only when data is read: a directory with
    // EISDIR, a write-only file with EBADF.
    const int fd = t.directory ? ::open(f.dir.path().toStdString().c_str(), O_RDONLY | O_DIRECTORY)
                               : ::open(f.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    // 16 MiB is meant to be more than the kernel accepts at once, so the file part and "after"
    // queue behind it and are dropped together. A single "x" leaves the queue empty: the file part
    // fails on its own, and "after", sent later, still arrives.
    const std::string before = t.queued ? Pattern(16 * kMiB, 3) : std::string("x");
    ASSERT_EQ(c.e.sock.Send(static_cast<int>(before.size()), before.data()), 0);
    ASSERT_EQ(c.e.sock.SendFile(fd, 0, 100), 0);
    ASSERT_EQ(c.e.sock.Send(5, "after"), 0); // dropped with it, if it waits behind it
    ASSERT_TRUE(c.e.owner.WaitFor(SOCKN_FILE_ERROR, 20000));
    ASSERT_TRUE(PumpUntil([&] { return c.peer.in.size() >= static_cast<qsizetype>(before.size()); }, 20000));
    // Gives bytes that should have been dropped time to arrive before the exact comparison.
    PumpFor(50);
    // Nothing queued after the unreadable part goes, and it is no socket error.
    EXPECT_TRUE(c.peer.in.toStdString() == (t.queued ? before : before + "after"));
    // Told exactly once, although more data stood behind the failing part in the queued cases.
    ASSERT_EQ(c.e.owner.fileErrors.size(), 1u);
    EXPECT_EQ(c.e.owner.fileErrors[0], t.error);
    EXPECT_FALSE(c.e.owner.Has(SOCKN_SEND_ERROR));
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Files, AsyncTcpSocketFileError,
                         ::testing::Values(FileErrorCase{"Directory", true, false, EISDIR},
                                           FileErrorCase{"DirectoryQueued", true, true, EISDIR},
                                           FileErrorCase{"WriteOnly", false, false, EBADF},
                                           FileErrorCase{"WriteOnlyQueued", false, true, EBADF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncTcpSocket, FailedConnectsGiveCode8)
{
    {
        Endpoint e;
        CClosedPort closed;
        ASSERT_EQ(e.sock.Create(), 0);
        // Returns 0 although nothing listens on the port: the refusal is known later and comes as
        // a notice.
        ASSERT_EQ(e.sock.ConnectHost("127.0.0.1", closed.Port()), 0);
        ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECT_FAILED));
    }
    {
        Endpoint e;
        ASSERT_EQ(e.sock.Create(), 0);
        // The .invalid domain is reserved and does not resolve, so this fails at the name lookup
        // and not at the connection.
        ASSERT_EQ(e.sock.ConnectHost("no-such-host.invalid", 6667), 0);
        ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECT_FAILED));
        EXPECT_FALSE(e.owner.Has(SOCKN_CONNECTED));
    }
    // Through SOCKS 4 the name must be resolved here: the proxy is never asked.
    CTestPeer proxy;
    CSocksSettings s4 = Socks(4, proxy.Port());
    Endpoint e(&s4);
    ASSERT_EQ(e.sock.Create(), 0);
    ASSERT_EQ(e.sock.ConnectHost("no-such-host.invalid", 6667), 0);
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECT_FAILED));
    EXPECT_EQ(proxy.connections, 0);

    // A listener that cannot reach its proxy has a failed connect too.
    for (const char* server : {"127.0.0.1", "no-such-host.invalid"}) {
        // The first server is reachable but has no listener on that port; the second has a name
        // that does not resolve.
        SCOPED_TRACE(server);
        CClosedPort noProxy;
        CSocksSettings dead = Socks(5, noProxy.Port());
        dead.SocksServer = server;
        Endpoint l(&dead);
        ASSERT_EQ(l.sock.Listen(0), 0);
        ASSERT_TRUE(l.owner.WaitFor(SOCKN_CONNECT_FAILED));
        // Comparing the whole vector also rules out a SOCKN_LISTEN_FAILED beside the failed
        // connect.
        EXPECT_EQ(l.owner.codes, std::vector<int>{SOCKN_CONNECT_FAILED});
    }

    Endpoint bad;
    EXPECT_EQ(bad.sock.Connect("", "6667"), 3);
    EXPECT_EQ(bad.sock.Connect("127.0.0.1", "6667"), 3); // no socket yet
    EXPECT_EQ(bad.sock.Close(), 3);
    // From here the socket exists, so the codes below come from the arguments or the repeated
    // call: 3 for a second Create and 2 for an unknown service name.
    ASSERT_EQ(bad.sock.Create(), 0);
    EXPECT_EQ(bad.sock.Create(), 3);
    // This failure leaves the socket usable, since the next line connects with the same one.
    EXPECT_EQ(bad.sock.Connect("127.0.0.1", "no-such-service"), 2);
    EXPECT_EQ(bad.sock.Connect("127.0.0.1", "ircd"), 0); // a service name gives the port
}

TEST(AsyncTcpSocket, ListenerOnAnyPortAcceptsIntoASecondSocket)
{
    Endpoint l;
    ASSERT_EQ(l.sock.Listen(0), 0);
    ASSERT_TRUE(l.owner.WaitFor(SOCKN_LISTENING));
    SOCKADDR_IN a{};
    ASSERT_EQ(l.sock.GetSockName(&a), 0);
    // The address structure holds the port in network byte order, so it is converted before use.
    const int port = ntohs(a.sin_port);
    ASSERT_NE(port, 0);
    EXPECT_EQ(l.sock.GetSockName(nullptr), 3);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(l.owner.WaitFor(SOCKN_ACCEPTABLE));
    Endpoint acc;
    // Accept fills a second socket, which has to exist and be closed: null gives 3 here, and the
    // socket that is already open gives 3 below.
    EXPECT_EQ(l.sock.Accept(nullptr), 3);
    ASSERT_EQ(l.sock.Accept(&acc.sock), 0);
    EXPECT_EQ(l.sock.Accept(&acc.sock), 3); // already open
    // The accepted socket tells its own owner that it is connected; the listener's owner must not
    // get that notice.
    ASSERT_TRUE(acc.owner.WaitFor(SOCKN_CONNECTED));
    EXPECT_FALSE(l.owner.Has(SOCKN_CONNECTED));
    // Returns null until the Qt side is connected too, which is what Transfer waits for. No take
    // function is passed, as nothing else reads from this peer.
    Transfer(acc, [&] { return peer.state() == QAbstractSocket::ConnectedState ? &peer : nullptr; });
    // A direct listener stays open after an accept, unlike one made through a SOCKS proxy, whose
    // connection passes to the accepted socket.
    EXPECT_TRUE(l.sock.IsOpen());
}

// Real proxies: the same transfer through microsocks and danted.
struct ProxyCase
{
    const char* name;
    bool dante;
    int version;
    // The target as handed to ConnectHost, an address or a name; the port is that of the test's
    // own peer.
    const char* host;
};

void PrintTo(const ProxyCase& c, std::ostream* os)
{
    *os << c.name;
}

class AsyncTcpSocketProxy : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(AsyncTcpSocketProxy, ConnectTransfersThroughTheProxy)
{
    const ProxyCase& pc = GetParam();
    // Declared outside the branches so that the proxy process outlives the transfer. Each kind is
    // started through its own type and then kept through the base class, which is enough for its
    // port and output.
    std::unique_ptr<CPeerProcess> proxy;
    if (pc.dante) {
        REQUIRE_PROGRAM("danted", "dante-server");
        auto d = std::make_unique<CDantePeer>();
        ASSERT_TRUE(d->Start()) << d->Error().toStdString();
        proxy = std::move(d);
    } else {
        REQUIRE_PROGRAM("microsocks", "microsocks");
        auto m = std::make_unique<CMicrosocksPeer>();
        ASSERT_TRUE(m->Start()) << m->Error().toStdString();
        proxy = std::move(m);
    }
    CTestPeer peer;
    CSocksSettings s = Socks(pc.version, proxy->Port());
    Endpoint e(&s);
    ASSERT_TRUE(e.sock.IsSocksOn());
    ASSERT_EQ(e.sock.Create(), 0);
    ASSERT_EQ(e.sock.ConnectHost(pc.host, peer.Port()), 0);
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECTED)) << proxy->Output().toStdString();
    Transfer(e, [&] { return peer.conn; }, [&] { return std::exchange(peer.in, QByteArray()); });
    // The link to the proxy and the link through it are two steps, but the owner is told of a
    // connection once.
    EXPECT_EQ(e.owner.Count(SOCKN_CONNECTED), 1);
}

INSTANTIATE_TEST_SUITE_P(Proxies, AsyncTcpSocketProxy,
                         ::testing::Values(ProxyCase{"microsocks5", false, 5, "127.0.0.1"},
                                           ProxyCase{"microsocks5name", false, 5, "localhost"},
                                           ProxyCase{"dante4", true, 4, "127.0.0.1"},
                                           ProxyCase{"dante5", true, 5, "127.0.0.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncTcpSocketDante, BindAcceptsThroughTheProxy)
{
    REQUIRE_PROGRAM("danted", "dante-server");
    CDantePeer proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        CSocksSettings s = Socks(version, proxy.Port());
        Endpoint l(&s);
        ASSERT_EQ(l.sock.Listen(0), 0);
        ASSERT_TRUE(l.owner.WaitFor(SOCKN_LISTENING)) << proxy.Output().toStdString();
        SOCKADDR_IN a{};
        // For a listener behind a proxy this is the address the proxy opened for the peer, so it
        // has to differ from the proxy's own service port.
        ASSERT_EQ(l.sock.GetSockName(&a), 0);
        EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
        ASSERT_NE(a.sin_port, 0);
        EXPECT_NE(ntohs(a.sin_port), proxy.Port());

        // The peer writes at once, so its first bytes may come with the proxy's last reply.
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, ntohs(a.sin_port));
        const QByteArray first("first bytes\r\n");
        // Writes from the connected signal, the earliest moment possible, to bring the data close
        // to the proxy's second reply.
        QObject::connect(&peer, &QTcpSocket::connected, [&] { peer.write(first); });
        ASSERT_TRUE(l.owner.WaitFor(SOCKN_ACCEPTABLE)) << proxy.Output().toStdString();
        Endpoint acc(&s);
        ASSERT_EQ(l.sock.Accept(&acc.sock), 0);
        ASSERT_TRUE(acc.owner.WaitFor(SOCKN_CONNECTED));
        // In a SOCKS bind the connection to the proxy itself becomes the data link. Accept moves
        // it into the new socket, which leaves the listener closed.
        EXPECT_FALSE(l.sock.IsOpen());
        ASSERT_TRUE(PumpUntil([&] { return acc.owner.data.size() >= static_cast<size_t>(first.size()); }));
        EXPECT_EQ(acc.owner.data, first.toStdString());
        EXPECT_TRUE(l.owner.data.empty());
        // Transfer compares all of the owner's data with its own pattern, so the first bytes have
        // to go.
        acc.owner.data.clear();
        Transfer(acc, [&] { return &peer; });
    }
}

// The test's own proxy, for replies a real proxy would not send.
TEST(AsyncTcpSocketFakeProxy, ReplyAndDataInOneSegment)
{
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        CTestPeer proxy;
        const QByteArray data("data right after the reply");
        // Picks the answer by the total received. A SOCKS 4 request with an empty user id has 9
        // bytes; in SOCKS 5 a 3-byte greeting and a 10-byte request make 13, since the buffer is
        // not emptied in between.
        proxy.onData = [&](CTestPeer& p) {
            if (version == 4 && p.in.size() == 9) {
                p.Write(Bytes({0, 90, 0, 0, 0, 0, 0, 0}) + data);
            } else if (version == 5 && p.in.size() == 3) {
                p.Write(Bytes({5, 0}));
            } else if (version == 5 && p.in.size() == 13) {
                // The granted reply ends with the port bytes 0x1A 0x0B, which is 6667, and data
                // for the owner follows in the same write. The client must find the border between
                // them itself.
                p.Write(Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1A, 0x0B}) + data);
            }
        };
        CSocksSettings s = Socks(version, proxy.Port());
        Endpoint e(&s);
        ASSERT_EQ(e.sock.Create(), 0);
        ASSERT_EQ(e.sock.ConnectHost("10.1.2.3", 6667), 0);
        ASSERT_TRUE(PumpUntil([&] { return e.owner.data.size() >= static_cast<size_t>(data.size()); }));
        EXPECT_EQ(e.owner.data, data.toStdString());
        EXPECT_EQ(e.owner.Count(SOCKN_CONNECTED), 1);
        const QByteArray req = version == 4 ? Bytes({4, 1, 0x1A, 0x0B, 10, 1, 2, 3, 0})
                                            : Bytes({5, 1, 0}) + Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0x1A, 0x0B});
        // Compares everything the proxy received, so a stray or repeated negotiation byte would
        // show. Hex keeps a mismatch readable.
        EXPECT_EQ(proxy.in.toHex().toStdString(), req.toHex().toStdString());
        // Only the owner's data counts for "sent".
        EXPECT_FALSE(e.owner.Has(SOCKN_SENT));
        ASSERT_EQ(e.sock.Send(3, "abc"), 0);
        ASSERT_TRUE(e.owner.WaitFor(SOCKN_SENT));
        ASSERT_TRUE(PumpUntil([&] { return proxy.in.endsWith("abc"); }));
    }
}

TEST(AsyncTcpSocketFakeProxy, RepliesSplitIntoSingleBytes)
{
    CTestPeer proxy;
    const QByteArray reply = Bytes({5, 0, 0, 3, 9}) + QByteArray("localhost") + Bytes({0x1A, 0x0B});
    bool replied = false;
    proxy.onData = [&](CTestPeer& p) {
        if (p.in.size() == 3)
            p.Write(Bytes({5, 0}));
    };
    CSocksSettings s = Socks(5, proxy.Port());
    Endpoint e(&s);
    ASSERT_EQ(e.sock.Create(), 0);
    // A name the client cannot resolve goes to the proxy as a name.
    ASSERT_EQ(e.sock.ConnectHost("irc.example.invalid", 6667), 0);
    // The greeting has 3 bytes; the request has 5 up to and including the name's length, 19 for
    // the name and 2 for the port, 29 in all.
    ASSERT_TRUE(PumpUntil([&] { return proxy.in.size() >= 3 + 5 + 19 + 2; }));
    EXPECT_EQ(proxy.in.mid(3).toHex().toStdString(),
              (Bytes({5, 1, 0, 3, 19}) + QByteArray("irc.example.invalid") + Bytes({0x1A, 0x0B})).toHex().toStdString());
    for (char c : reply) {
        // The 16 bytes of the request reply go out one at a time with a pump between them, so the
        // client has to keep its place in the reply from one read to the next. The name in it, 9
        // bytes long, makes the reply's length depend on its fifth byte.
        proxy.Write(QByteArray(1, c));
        PumpFor(3);
    }
    replied = true;
    proxy.Write("tail");
    ASSERT_TRUE(PumpUntil([&] { return e.owner.data == "tail"; }));
    EXPECT_TRUE(replied);
    EXPECT_EQ(e.owner.Count(SOCKN_CONNECTED), 1);
    // The one notice belongs to "tail"; no byte of the reply may be announced as data.
    EXPECT_EQ(e.owner.Count(SOCKN_RECEIVED), 1);
}

TEST(AsyncTcpSocketFakeProxy, BadRepliesFailTheConnectOrTheListen)
{
    struct Case
    {
        const char* name;
        int version;
        QByteArray reply; // after the greeting
        QByteArray second; // after the request that follows a method reply
        bool grantedFirst = false; // the grant comes before the part that is wrong
        bool closeInstead = false;  // the proxy hangs up in place of a reply
    };
    // Rows without a second reply go wrong at the proxy's first answer. The others accept method 0
    // with {5, 0} and go wrong in the answer to the request.
    const std::vector<Case> cases = {
        {"method 2 (user/password)", 5, Bytes({5, 2}), {}},
        {"no acceptable method", 5, Bytes({5, 0xFF}), {}},
        {"method reply version 4", 5, Bytes({4, 0}), {}},
        {"request reply version 4", 5, Bytes({5, 0}), Bytes({4, 0, 0, 1, 127, 0, 0, 1, 0, 1})},
        {"request refused", 5, Bytes({5, 0}), Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})},
        {"unknown address type", 5, Bytes({5, 0}), Bytes({5, 0, 0, 7, 0, 0, 0, 0, 0, 0}), true},
        {"SOCKS 4 refused", 4, Bytes({0, 91, 0, 0, 0, 0, 0, 0}), {}},
        {"SOCKS 4 refused, reply cut short", 4, Bytes({0, 91}), {}},
        {"SOCKS 5 closed during negotiation", 5, {}, {}, false, true},
        {"SOCKS 4 closed during negotiation", 4, {}, {}, false, true},
    };
    for (bool listen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (listen ? " (bind)" : " (connect)"));
            CTestPeer proxy;
            // The size of the client's first message: the whole request in SOCKS 4, just the
            // method offer in SOCKS 5.
            const int greeting = c.version == 4 ? 9 : 3;
            proxy.onData = [&](CTestPeer& p) {
                if (c.closeInstead) {
                    p.conn->disconnectFromHost();
                } else if (p.in.size() == greeting) {
                    // Junk follows the reply that ends the negotiation, to show that it is not
                    // handed to the owner. For the short SOCKS 4 reply, 2 bytes and 4 of junk stay
                    // below the full 8, so the refusal has to be told without waiting for the
                    // rest.
                    p.Write(c.reply + (c.second.isEmpty() ? QByteArray("junk") : QByteArray()));
                } else if (p.in.size() > greeting && !c.second.isEmpty()) {
                    p.Write(c.second + QByteArray("junk"));
                }
            };
            CSocksSettings s = Socks(c.version, proxy.Port());
            Endpoint e(&s);
            if (listen) {
                ASSERT_EQ(e.sock.Listen(0), 0);
            } else {
                ASSERT_EQ(e.sock.Create(), 0);
                ASSERT_EQ(e.sock.ConnectHost("127.0.0.1", 6667), 0);
            }
            const int fail = listen ? SOCKN_LISTEN_FAILED : SOCKN_CONNECT_FAILED;
            ASSERT_TRUE(e.owner.WaitFor(fail));
            // Nothing of the proxy's answer reaches the owner; its close after a told failure
            // is the end of the link, not a second failure.
            std::vector<int> expected;
            // With the unknown address type the reply code already says granted, so a connecting
            // socket tells SOCKN_CONNECTED before it meets the bad byte. A listening one reports
            // just the failure.
            if (c.grantedFirst && !listen)
                expected.push_back(SOCKN_CONNECTED);
            expected.push_back(fail);
            // Where the proxy has hung up itself, that close was the failure, and no separate
            // SOCKN_CLOSED is expected.
            if (!c.closeInstead) {
                proxy.conn->disconnectFromHost();
                ASSERT_TRUE(e.owner.WaitFor(SOCKN_CLOSED));
                expected.push_back(SOCKN_CLOSED);
            }
            EXPECT_EQ(e.owner.codes, expected);
            EXPECT_TRUE(e.owner.data.empty());
        }
    }
}

TEST(AsyncTcpSocketFakeProxy, OverlongHostNameFails)
{
    CTestPeer proxy;
    proxy.onData = [&](CTestPeer& p) {
        if (p.in.size() == 3)
            p.Write(Bytes({5, 0}));
    };
    CSocksSettings s = Socks(5, proxy.Port());
    Endpoint e(&s);
    ASSERT_EQ(e.sock.Create(), 0);
    // The name has 264 characters, but SOCKS 5 gives its length in one byte, at most 255. Cut to a
    // byte the length would read 8, so the request must not be sent at all.
    ASSERT_EQ(e.sock.ConnectHost(std::string(256, 'a') + ".invalid", 6667), 0);
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECT_FAILED));
    // Leaves time for a wrongly sent request to reach the proxy before its byte count is checked.
    PumpFor(30);
    EXPECT_EQ(proxy.in.size(), 3); // the greeting only
}

// A listener through the test's proxy, which grants the BIND on port 8080 of 0.0.0.0; the
// second reply is the test's.
struct FakeBind
{
    // The order of these three members matters: the proxy listens as soon as it is built, the
    // settings read its port, and the listener takes the address of the settings.
    CTestPeer proxy;
    CSocksSettings s;
    std::unique_ptr<Endpoint> listener;

    explicit FakeBind(int version) : s(Socks(version, proxy.Port())), listener(std::make_unique<Endpoint>(&s))
    {
        // Captures the version by value, because the callback runs long after the constructor's
        // parameter is gone.
        proxy.onData = [version](CTestPeer& p) {
            if (version == 4 && p.in.size() == 9) {
                p.Write(Bytes({0, 90, 0x1F, 0x90, 0, 0, 0, 0}));
            } else if (version == 5 && p.in.size() == 3) {
                p.Write(Bytes({5, 0}));
            } else if (version == 5 && p.in.size() == 13) {
                p.Write(Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0x1F, 0x90}));
            }
        };
    }
    // True when the proxy's first reply was understood; the peer has not been announced at that
    // point.
    bool Listen() { return listener->sock.Listen(0) == 0 && listener->owner.WaitFor(SOCKN_LISTENING); }
};

TEST(AsyncTcpSocketFakeProxy, BindReplyOfAnyAddressNamesTheProxy)
{
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        FakeBind f(version);
        ASSERT_TRUE(f.Listen());
        CTestPeer& proxy = f.proxy;
        CSocksSettings& s = f.s;
        Endpoint& l = *f.listener;
        SOCKADDR_IN a{};
        ASSERT_EQ(l.sock.GetSockName(&a), 0);
        EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_EQ(ntohs(a.sin_port), 8080);
        const QByteArray req = version == 4 ? Bytes({4, 2, 0, 0, 0, 0, 0, 0, 0})
                                            : Bytes({5, 1, 0, 5, 2, 0, 1, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(proxy.in.toHex().toStdString(), req.toHex().toStdString());
        // The second reply announces the peer; bytes after it belong to the accepted socket.
        Endpoint acc(&s);
        // The early call returns 3 and leaves acc closed, so the same object can be used for the
        // real accept below.
        EXPECT_EQ(l.sock.Accept(&acc.sock), 3); // nothing to accept yet
        proxy.Write((version == 4 ? Bytes({0, 90, 0x30, 0x39, 127, 0, 0, 9}) : Bytes({5, 0, 0, 1, 127, 0, 0, 9, 0x30, 0x39})) +
                    QByteArray("hello"));
        ASSERT_TRUE(l.owner.WaitFor(SOCKN_ACCEPTABLE));
        // Lets the appended bytes arrive while no socket has accepted yet: they must be kept for
        // acc and not go to the listener's owner.
        PumpFor(20);
        ASSERT_EQ(l.sock.Accept(&acc.sock), 0);
        ASSERT_TRUE(PumpUntil([&] { return acc.owner.data == "hello"; }));
        EXPECT_EQ(acc.owner.codes.front(), SOCKN_CONNECTED);
        EXPECT_TRUE(l.owner.data.empty());
        // The proxy link now belongs to acc, so its end is told to that owner.
        proxy.conn->disconnectFromHost();
        ASSERT_TRUE(acc.owner.WaitFor(SOCKN_CLOSED));
    }
}

TEST(PeerHarness, StartsAndStops)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    REQUIRE_PROGRAM("microsocks", "microsocks");
    CNgircdPeer irc;
    ASSERT_TRUE(irc.Start()) << irc.Error().toStdString();
    CMicrosocksPeer socksAuth;
    ASSERT_TRUE(socksAuth.Start("u", "p")) << socksAuth.Error().toStdString();
    // microsocks with a password wants method 2: the socket offers only method 0 and fails cleanly.
    CSocksSettings s = Socks(5, socksAuth.Port());
    Endpoint e(&s);
    ASSERT_EQ(e.sock.Create(), 0);
    ASSERT_EQ(e.sock.ConnectHost("127.0.0.1", irc.Port()), 0);
    ASSERT_TRUE(e.owner.WaitFor(SOCKN_CONNECT_FAILED));
    EXPECT_FALSE(e.owner.Has(SOCKN_CONNECTED));
    // Read before Stop, so that the check below does not depend on what the stopped peer still
    // reports.
    const int port = irc.Port();
    irc.Stop();
    EXPECT_FALSE(WaitForPort(port, 0)); // its process has ended: nothing listens any more
}

// Another program takes the port between its choice and the peer's bind: whether the peer says
// so and ends (microsocks) or says nothing and never listens (sleep stands for it), that is no
// start, and the peer starts again on another port.
TEST(PeerHarness, APortTakenMeanwhileIsTriedAgain)
{
    REQUIRE_PROGRAM("microsocks", "microsocks");
    for (const QString& first : {QStringLiteral("microsocks"), QStringLiteral("sleep")}) {
        SCOPED_TRACE(first.toStdString());
        QTcpServer thief;
        int tries = 0;
        CPeerProcess peer;
        const bool started = peer.StartOnFreePort([&](int port, QString& program, QStringList& args) {
            // The first try runs the program under test, later tries microsocks, which can start
            // normally on a free port.
            program = ++tries == 1 ? first : QStringLiteral("microsocks");
            // The test's own server takes the offered port just before the peer would bind it. It
            // then accepts connections there, so an answering port alone does not prove that the
            // peer has started.
            if (tries == 1 && !thief.listen(QHostAddress::LocalHost, static_cast<quint16>(port)))
                return false;
            // sleep ignores the port and stays alive for 60 seconds, so neither an error message
            // nor an early exit gives the failure away.
            args = program == QLatin1String("sleep")
                       ? QStringList{QStringLiteral("60")}
                       : QStringList{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                     QString::number(port)};
            return true;
        }, 10000);
        ASSERT_TRUE(started) << peer.Error().toStdString();
        // Exactly one retry: the first try must be rejected and the second accepted.
        EXPECT_EQ(tries, 2);
        EXPECT_NE(peer.Port(), thief.serverPort());
        EXPECT_TRUE(WaitForPort(peer.Port(), 0));
    }
}

TEST(AsyncTcpSocketFakeProxy, BindRefusedForThePeerIsToldByTheClose)
{
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        FakeBind f(version);
        ASSERT_TRUE(f.Listen());
        // The second reply of the bind is a refusal, code 91 in SOCKS 4 and 2 in SOCKS 5, again
        // with junk that must not reach the owner.
        f.proxy.Write((version == 4 ? Bytes({0, 91, 0, 0, 0, 0, 0, 0}) : Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0})) +
                      QByteArray("junk"));
        f.proxy.conn->disconnectFromHost();
        Endpoint& l = *f.listener;
        ASSERT_TRUE(l.owner.WaitFor(SOCKN_CLOSED));
        // The listener had already been told that it listens, so the refusal brings neither
        // SOCKN_LISTEN_FAILED nor SOCKN_ACCEPTABLE, just the close.
        EXPECT_EQ(l.owner.codes, (std::vector<int>{SOCKN_LISTENING, SOCKN_CLOSED}));
        EXPECT_TRUE(l.owner.data.empty());
        Endpoint acc(&f.s);
        // No peer was granted, so there is nothing to accept even though a second reply did
        // arrive.
        EXPECT_EQ(l.sock.Accept(&acc.sock), 3);
    }
}
