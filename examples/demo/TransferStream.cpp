/*
 * A small state machine that produces the demo's trace records. Each Step connects once, then
 * starts a new file when FBlock has reached FBlocks, and otherwise sends one block. FBlocks starts
 * at 0, so the first step after connecting begins file 1. The timer calls Step; if a step raises
 * an Orbalog::Exception, the timer stops and Failed is emitted. FRecords counts the Trace and
 * TraceBuffer calls made, whatever their level.
 */
#include "TransferStream.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TOrbalog.h>

#include <QTimer>

#include <array>

TransferStream::TransferStream(Orbalog::TOrbalog &Tracer, unsigned Seed, QObject *Parent)
    : QObject(Parent)
    , FTracer(Tracer)
    , FRandom(Seed)
    , FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, [this] {
        try {
            Step();
        } catch (const Orbalog::Exception &error) {
            Stop();
            emit Failed(QString::fromUtf8(error.what()));
        }
    });
}

void TransferStream::Start(int Interval)
{
    FTimer->start(Interval);
}

void TransferStream::Stop()
{
    FTimer->stop();
}

bool TransferStream::Running() const
{
    return FTimer->isActive();
}

int TransferStream::Roll(int From, int To)
{
    // The seeded mt19937 makes runs repeatable; both bounds are included.
    return std::uniform_int_distribution<int>(From, To)(FRandom);
}

void TransferStream::Step()
{
    if (!FConnected)
        Connect();
    else if (FBlock == FBlocks)
        BeginFile();
    else
        SendBlock();
}

void TransferStream::Connect()
{
    FTracer.Trace(1, "Connecting to %s:%d", "files.example.org", 2121);
    FTracer.Trace(2, "Logged in as %s, server %s", "reports", "ftpd 3.0.5");
    FRecords += 2;
    FConnected = true;
}

void TransferStream::BeginFile()
{
    // The previous file is only closed once a file exists; the first BeginFile has nothing to
    // finish.
    if (FFile > 0)
        FinishFile();
    ++FFile;
    FBlock = 0;
    // The size comes from the block count: 5 blocks are reported as 20 KB.
    FBlocks = Roll(3, 8);
    FTracer.Trace(1, "Sending file %d: report-%.3d.pdf (%d KB)", FFile, FFile, FBlocks * 4);
    ++FRecords;
    // A queue report follows every tenth file: 10, 20 and so on.
    if (FFile % 10 == 0) {
        FQueue = Roll(5, 60);
        FTracer.Trace(1, "Queue: %d files waiting, %d KB/s", FQueue, Roll(180, 420));
        ++FRecords;
    }
}

void TransferStream::SendBlock()
{
    FTracer.Trace(2, "  block %d of file %d, %u bytes", FBlock, FFile, 4096u);
    FTracer.Trace(3, "    ack %d, window %d, rtt %.1f ms", FBlock, Roll(8, 64), Roll(80, 950) / 10.0);
    FRecords += 2;
    ++FBlock;
    // Now and then the server refuses a block: the file starts again.
    if (Roll(1, 40) == 1) {
        TraceError();
        DumpReply();
        FTracer.Trace(2, "Retrying file %d from block 0", FFile);
        ++FRecords;
        // Only the block counter restarts; FBlocks keeps its value, so the file is sent again at
        // the same size.
        FBlock = 0;
    }
}

void TransferStream::FinishFile()
{
    // Example: FBlocks 5 and a roll of 37 give 0.20 + 0.37 = 0.57 s.
    FTracer.Trace(1, "File %d sent in %.2f s", FFile, FBlocks * 0.04 + Roll(0, 99) / 100.0);
    ++FRecords;
}

void TransferStream::TraceError()
{
    FTracer.Trace(0, "Transfer of file %d failed: server said %d", FFile, 426);
    ++FRecords;
}

void TransferStream::DumpReply()
{
    static constexpr std::array<unsigned char, 46> reply
        = {'4', '2', '6', ' ', 'C', 'o', 'n', 'n', 'e',  'c',  't', 'i', 'o',  'n', ' ', 'c',
           'l', 'o', 's', 'e', 'd', ';', ' ', 't', 'r',  'a',  'n', 's', 'f',  'e', 'r', ' ',
           'a', 'b', 'o', 'r', 't', 'e', 'd', '.', '\r', '\n', 0,   0,   0x1B, 0x7F};
    // The range runs from index 0 to size minus 1, so the whole array is dumped.
    FTracer.TraceBuffer(2, "Server reply", "reply", reply, 0, int(reply.size()) - 1, 4);
    ++FRecords;
}
