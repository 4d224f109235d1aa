// Loopback DCC file transfer: one list sends, the other receives, both on this thread's loop.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "irc/dccreceivedlg.h"
#include "irc/dccsenddlg.h"
#include "irc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
// The test peers' DCC host and file helpers, compiled in (the benchmark has no test library).
#include "tests/peers/dccpeers.cpp"
#include "tests/peers/peers.cpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

namespace {

bool PumpUntilDone(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void BM_DccLoopbackTransfer(benchmark::State& state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir src, in;
    const QString path = src.filePath(QStringLiteral("bench.bin"));
    if (!WriteRandomFile(path, size, 7)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    for (auto _ : state) {
        CTestDccHost alice("alice"), bob("bob");
        LinkDccHosts(alice, bob);
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        CDccWnd* offer = nullptr;
        bob.frame.onOffer = [&](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
            QFile::remove(in.filePath(QStringLiteral("bench.bin")));
            p->GetReceiveDialog()->ReceiveButton()->click();
        };
        alice.list.StartDccSend("bob", LocalPathToSjis(path.toStdString()))->GetSendDialog()->SendButton()->click();
        if (!PumpUntilDone([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 120000)) {
            state.SkipWithError("the transfer did not finish");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DccLoopbackTransfer)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
