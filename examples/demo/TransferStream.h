#pragma once
// The traced application of the demo: a small file-transfer client that
// sends reports to a server, one step per tick, and traces what it does
// through a TOrbalog:
//   level 1  connections, files sent, queue reports
//   level 2  blocks of a file, retries
//   level 3  acknowledgements and round-trip times
//   level 0  a transfer refused by the server (now and then), followed by a
//            dump of the server's reply at level 2
// The steps come from a seeded generator, so a run can be replayed.

#include <QObject>
#include <QString>

#include <random>

class QTimer;

namespace Orbalog {
class TOrbalog;
}

class TransferStream : public QObject
{
    Q_OBJECT

public:
    TransferStream(Orbalog::TOrbalog &Tracer, unsigned Seed, QObject *Parent = nullptr);

    // One step of the client: a few records.
    void Step();
    // Steps every Interval milliseconds; Stop pauses.
    void Start(int Interval);
    void Stop();
    bool Running() const;

    // What a person can ask for at any moment.
    void TraceError();
    void DumpReply();

    int Records() const { return FRecords; }

Q_SIGNALS:
    // A step raised: the stream has stopped, Message says why.
    void Failed(const QString &Message);

private:
    void Connect();
    void BeginFile();
    void SendBlock();
    void FinishFile();
    int Roll(int From, int To);

    Orbalog::TOrbalog &FTracer;
    std::mt19937 FRandom;
    QTimer *FTimer;
    bool FConnected = false;
    int FFile = 0;
    int FBlock = 0;
    int FBlocks = 0;
    int FQueue = 40;
    int FRecords = 0;
};
