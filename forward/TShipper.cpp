/*
 * Runs on one thread's event loop, takes items from a TRecordSource, formats each one as a syslog
 * message and sends it through a transport. Pump calls PumpOnce up to Burst times. Each call takes
 * the message held back by congestion first, then those put back after a break, then the source's
 * next item. Sent messages wait in FUnsettled until the transport's settle callback counts them
 * off from the front; the position of the last one settled becomes FDurable, which SaveState
 * writes to the state file. Timers handle reconnecting with a doubling pause, polling the disk,
 * lingering before sleep, housekeeping and quiescing; Stop sets a deadline, and Finish closes
 * everything down.
 */
#include "TShipper.h"

#include <Orbalog/private/Clock.h>

#include <QSocketNotifier>
#include <QThread>

namespace Orbalog {

namespace {

// After the last record, the thread waits this long before it asks to be
// woken: records that follow soon are taken without a wake-up call, so a
// steadily tracing application pays none.
constexpr int Linger = 2;
// Looking again for records the tracer has not written out yet.
constexpr int DiskPoll = 50;
// Sending what the wake-up may have missed, saving the state, closing the
// files of runs given up.
constexpr int Housekeeping = 200;
// Messages sent in one go before the thread's other events get a turn.
constexpr int Burst = 512;
// Idle this long with messages unsettled, the forwarder has the transport
// settle them (RELP: by closing its session), so the state file catches up.
constexpr int QuiesceAfter = 2000;

} // namespace

TShipper::TShipper(std::shared_ptr<TForwardQueue> Queue, TTransportSettings Settings, QString CollectorTag)
    : FQueue(Queue)
    , FSettings(std::move(Settings))
    , FCollectorTag(std::move(CollectorTag))
    , FSource(std::move(Queue))
{
    FReconnectTimer.setSingleShot(true);
    FDiskTimer.setSingleShot(true);
    FLingerTimer.setSingleShot(true);
    FQuiesceTimer.setSingleShot(true);
    // As children, the timers follow the shipper if it is moved to another thread, because
    // moveToThread carries children along.
    for (QTimer *timer : {&FReconnectTimer, &FDiskTimer, &FLingerTimer, &FHousekeeping, &FQuiesceTimer})
        timer->setParent(this);
    connect(&FReconnectTimer, &QTimer::timeout, this, &TShipper::Reconnect);
    connect(&FDiskTimer, &QTimer::timeout, this, &TShipper::Pump);
    // Once the linger expires, the queue is told the reader sleeps, so wake-ups come through the
    // wake handle; the extra Pump catches records that came in before the flag was set.
    connect(&FLingerTimer, &QTimer::timeout, this, [this] {
        FSleeping = true;
        FQueue->SetReaderSleeping(true);
        Pump(); // what came in meanwhile
    });
    connect(&FQuiesceTimer, &QTimer::timeout, this, [this] {
        // Quiescing only makes sense with messages unsettled, a live transport, and nothing held
        // back or waiting to go out again.
        if (FUnsettled.empty() || !FTransport || !FTransport->IsOpen() || FPending || !FResend.empty())
            return;
        // Each send re-arms FLastSend for QuiesceAfter; a send since the timer started moves the
        // check to the time remaining, at least 1 ms.
        if (!FLastSend.hasExpired()) {
            FQuiesceTimer.start(int(std::max<qint64>(1, FLastSend.remainingTime())));
            return;
        }
        FTransport->Quiesce();
        SaveState(false);
    });
    connect(&FHousekeeping, &QTimer::timeout, this, [this] {
        FSource.CloseEvicted();
        Pump();
        SaveState(false);
    });
}

// The timers are members that are also children: they are taken out of the
// child list before QObject's destructor would delete them.
TShipper::~TShipper()
{
    for (QTimer *timer : {&FReconnectTimer, &FDiskTimer, &FLingerTimer, &FHousekeeping, &FQuiesceTimer})
        timer->setParent(nullptr);
    // Taken so that an Interrupt from another thread never touches the transport while it is being
    // destroyed.
    const std::lock_guard<std::mutex> lock(FTransportMutex);
    FTransport.reset();
}

void TShipper::Interrupt()
{
    const std::lock_guard<std::mutex> lock(FTransportMutex);
    if (FTransport)
        FTransport->Interrupt();
}

void TShipper::Start()
{
    {
        const std::lock_guard<std::mutex> lock(FTransportMutex);
        // The callbacks are set before Open, because Open calls OnOpened or OnBroken before it
        // returns.
        FTransport = TTransport::Make(FSettings);
    }
    FTransport->OnOpened = [this] { Opened(); };
    FTransport->OnBroken = [this](const QString &Reason) { Broken(Reason); };
    FTransport->OnWritable = [this] { Pump(); };
    FTransport->OnSettled = [this](std::size_t Count) { Settled(Count); };
    // The queue signals this handle while the reader sleeps; Woken drains it, so the notifier does
    // not fire again for the same signal.
    FWake = new QSocketNotifier(FQueue->WakeHandle(), QSocketNotifier::Read, this);
    connect(FWake, &QSocketNotifier::activated, this, &TShipper::Woken);
    FHousekeeping.start(Housekeeping);
    FTransport->Open();
}

void TShipper::Stop(int Grace)
{
    FStopping = true;
    FStopDeadline = QDeadlineTimer(Grace);
    // With no open transport nothing can be sent, so the shipper finishes at once.
    if (!FTransport || !FTransport->IsOpen()) {
        Finish();
        return;
    }
    Pump();
}

void TShipper::Woken()
{
    FQueue->DrainWake();
    FSleeping = false;
    Pump();
}

void TShipper::Opened()
{
    FPause = FirstPause;
    FLastReason.clear();
    SetConnected(true);
    // Deferred, so pumping starts after Open has returned rather than inside the transport's
    // callback.
    QTimer::singleShot(0, this, &TShipper::Pump);
}

// What the transport will not send again itself goes out again first, in its
// order; the older unsettled messages stay with the transport (or were lost
// in flight).
void TShipper::Broken(const QString &Reason)
{
    SetConnected(false);
    // The newest unsettled messages move to the front of FResend, last first, which keeps their
    // order: with A B C unsettled and two to send again, FResend starts with B C. PumpOnce then
    // appends the message whose send broke.
    const std::size_t again = std::min(FTransport->ToSendAgain(FUnsettled.size()), FUnsettled.size());
    for (std::size_t i = 0; i < again; ++i) {
        FResend.push_front(std::move(FUnsettled.back()));
        FUnsettled.pop_back();
    }
    if (!FTransport->KeepsUnsettled())
        FUnsettled.clear(); // lost in flight
    // Reported only when the reason changes, so a collector that keeps refusing yields one error
    // and not one per retry.
    if (Reason != FLastReason) {
        FLastReason = Reason;
        emit ErrorOccurred(Reason);
    }
    if (FStopping) {
        QTimer::singleShot(0, this, &TShipper::Finish);
        return;
    }
    FReconnectTimer.start(FPause);
    // The pause doubles up to LongestPause: FirstPause, twice it, four times it, and so on.
    FPause = std::min(FPause * 2, LongestPause);
}

void TShipper::Reconnect()
{
    if (FTransport && !FTransport->IsOpen())
        FTransport->Open();
}

void TShipper::Settled(std::size_t Count)
{
    // Settling goes in send order from the front. Lost notices and kept lines are not counted as
    // delivered, and a position with no known end does not move FDurable.
    for (std::size_t i = 0; i < Count && !FUnsettled.empty(); ++i) {
        TOutgoing &done = FUnsettled.front();
        if (done.Record)
            FDelivered.fetch_add(1, std::memory_order_relaxed);
        if (done.Position.Run && done.Position.End >= 0) {
            FDurable = std::move(done.Position);
            FStateDirty = true;
        }
        FUnsettled.pop_front();
    }
}

void TShipper::Pump()
{
    // Send can call back into Pump through OnWritable or OnBroken; FPumping stops that nested
    // call.
    if (FPumping || FFinished)
        return;
    FPumping = true;
    bool more = false;
    for (int i = 0; i < Burst; ++i) {
        more = PumpOnce();
        if (!more)
            break;
    }
    FPumping = false;
    // Work left after a full burst continues on a zero timer, so the loop's other events get a
    // turn first.
    if (more)
        QTimer::singleShot(0, this, &TShipper::Pump);
}

// One message: false when nothing more goes now.
bool TShipper::PumpOnce()
{
    // Once the grace time has passed, the shipper finishes even with messages still waiting.
    if (FStopping && FStopDeadline.hasExpired()) {
        QTimer::singleShot(0, this, &TShipper::Finish);
        return false;
    }
    if (!FTransport || !FTransport->IsOpen())
        return false;
    if (!FPending) {
        if (!FResend.empty()) {
            FPending = std::move(FResend.front());
            FResend.pop_front();
        } else {
            switch (FSource.Next(FItem)) {
            case TRecordSource::TStep::Wait:
                Idle();
                return false;
            case TRecordSource::TStep::Disk:
                // A stop does not wait for the tracer's next flush.
                if (FStopping) {
                    QTimer::singleShot(0, this, &TShipper::Finish);
                    return false;
                }
                FDiskTimer.start(DiskPoll);
                return false;
            case TRecordSource::TStep::Item:
                break;
            }
            // Items are flowing again, so the sleeping state the linger timer set is cleared in
            // the queue.
            if (FSleeping) {
                FSleeping = false;
                FQueue->SetReaderSleeping(false);
            }
            FPending.emplace();
            Format(FItem, *FPending);
            // FTaken is the furthest position formatted; SaveState uses it for the logged end.
            if (FPending->Position.End >= 0)
                FTaken = FPending->Position;
        }
    }
    TOutgoing out = std::move(*FPending);
    FPending.reset();
    switch (FTransport->Send(out.Wire)) {
    case TTransport::TSend::Sent:
        FUnsettled.push_back(std::move(out));
        FLastSend = QDeadlineTimer(QuiesceAfter);
        return true;
    case TTransport::TSend::Delivered:
        FUnsettled.push_back(std::move(out));
        // Delivered settles every unsettled message, this one included.
        Settled(FUnsettled.size());
        return true;
    case TTransport::TSend::Congested:
        // Kept as pending and sent first once the transport reports it is writable.
        FPending = std::move(out);
        return false;
    case TTransport::TSend::Broken:
        // After what the break put back in line.
        FResend.push_back(std::move(out));
        return false;
    }
    return false;
}

void TShipper::Idle()
{
    if (FStopping) {
        QTimer::singleShot(0, this, &TShipper::Finish);
        return;
    }
    // A short linger before sleeping saves wake-up calls when records come steadily; the quiesce
    // timer settles what is still open.
    if (!FSleeping && !FLingerTimer.isActive())
        FLingerTimer.start(Linger);
    if (!FUnsettled.empty() && !FQuiesceTimer.isActive())
        FQuiesceTimer.start(QuiesceAfter);
}

void TShipper::Format(const TShipItem &Item, TOutgoing &Out)
{
    // Source fields are rebuilt only when the run changes.
    if (Item.Run != FSourceRun) {
        FSourceRun = Item.Run;
        FSourceFields = Syslog::MakeSource(Item.Run->AppTitle, Item.Run->Path);
    }
    FMessage.clear();
    Syslog::TRecordFields fields;
    std::string text;
    if (Item.Lost) {
        const QString file = Item.Run->Path;
        // LostCount 0 means the count is unknown: with LostFirst 41, the notice reads "after
        // number 40".
        text = Item.LostCount > 0
                   ? QStringLiteral("%1 records of %2 were lost before they could be sent: numbers %3 to %4")
                         .arg(Item.LostCount)
                         .arg(file)
                         .arg(Item.LostFirst)
                         .arg(Item.LostLast)
                         .toStdString()
                   : QStringLiteral("the records of %1 after number %2 were lost before they could be sent "
                                    "(how many is not known)")
                         .arg(file)
                         .arg(Item.LostFirst - 1)
                         .toStdString();
        fields.Number = Item.LostFirst;
        fields.Level = -1;
        fields.Micros = NowMicros();
        fields.Text = text;
        if (FTransport->Rfc5424())
            Syslog::AppendLostNotice(FMessage, FSourceFields, *fields.Micros, text, Item.LostCount, Item.LostFirst,
                                     Item.LostLast);
        else
            Syslog::AppendLocal(FMessage, FSourceFields, fields);
    } else {
        fields.Number = Item.Number;
        fields.Level = Item.Level;
        fields.Micros = Item.Micros;
        fields.Dump = Item.Dump;
        fields.Backtrace = Item.Backtrace;
        fields.Text = Item.Text;
        if (FTransport->Rfc5424())
            Syslog::AppendRecord(FMessage, FSourceFields, fields);
        else
            Syslog::AppendLocal(FMessage, FSourceFields, fields);
    }
    // Cut to the smaller of the configured limit and the transport's own.
    Syslog::CutMarked(FMessage, std::min(FSettings.MaxMessageSize, FTransport->MessageLimit()));
    Out.Wire.clear();
    FTransport->Frame(Out.Wire, FMessage);
    Out.Position = TPosition{Item.Run, Item.End, Item.EndNumber};
    Out.Record = !Item.Lost && !Item.Backtrace; // a kept line is no record
}

// Writes the state file when the settled position moved (at most once per
// housekeeping turn).
void TShipper::SaveState(bool Force)
{
    if ((!FStateDirty && !Force) || !FDurable.Run || FAbandoned.load(std::memory_order_relaxed))
        return;
    FStateDirty = false;
    const TLogRunFile &run = *FDurable.Run;
    TForwardState state;
    state.Device = run.Device;
    state.Inode = run.Inode;
    state.AckedEnd = FDurable.End;
    state.AckedNumber = FDurable.Number;
    // The logged end starts at the acknowledged end. It moves on to FTaken when that lies further
    // on in the same file (same device and inode), and to the run's end once the run is sealed and
    // numbered.
    state.LoggedEnd = FDurable.End;
    state.LoggedNumber = FDurable.Number;
    if (FTaken.Run && FTaken.Run->Device == run.Device && FTaken.Run->Inode == run.Inode
        && FTaken.End > state.LoggedEnd) {
        state.LoggedEnd = FTaken.End;
        state.LoggedNumber = FTaken.Number;
    }
    if (run.Sealed.load(std::memory_order_acquire) && run.EndNumber >= 0 && run.EndOffset > state.LoggedEnd) {
        state.LoggedEnd = run.EndOffset;
        // EndNumber is one past the run's last record, so that record is EndNumber - 1.
        state.LoggedNumber = run.EndNumber - 1;
    }
    // An unchanged state is not written again.
    if (FLastSaved && *FLastSaved == state)
        return;
    const QString path = TForwardState::PathFor(run.Path, FCollectorTag);
    if (const int error = state.Write(path); error != 0) {
        // Tried again at the next turn; told once until a write succeeds.
        FStateDirty = true;
        // The flag lives in the queue, so one failure is reported once until a write succeeds.
        if (!FQueue->StateFailureTold.exchange(true))
            emit ErrorOccurred(TForwardState::WriteFailure(path, error));
        return;
    }
    FQueue->StateFailureTold.store(false);
    FLastSaved = state;
}

void TShipper::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    FReconnectTimer.stop();
    FDiskTimer.stop();
    FLingerTimer.stop();
    FHousekeeping.stop();
    FQuiesceTimer.stop();
    if (FTransport)
        FTransport->Finish(int(std::max<qint64>(0, FStopDeadline.remainingTime())));
    SaveState(true);
    {
        const std::lock_guard<std::mutex> lock(FTransportMutex);
        FTransport.reset();
    }
    SetConnected(false);
    // The thread is quit only when Finish runs on the shipper's own thread.
    if (QThread *thread = this->thread(); thread != nullptr && thread != QThread::currentThread())
        return;
    QThread::currentThread()->quit();
}

void TShipper::SetConnected(bool Value)
{
    if (FConnected.exchange(Value, std::memory_order_relaxed) != Value)
        emit ConnectedChanged(Value);
}

} // namespace Orbalog
