#include <Orbalog/TTraceForwarder.h>

#include "TCollectorAddress.h"
#include "TForwardProducer.h"
#include "TForwardQueue.h"
#include "TShipper.h"
#include "TTraceForwarderPrivate.h"

#include <Orbalog/private/Application.h>
#include <Orbalog/private/TTraceObserver.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

namespace Orbalog {

namespace {

[[noreturn]] void Fail(const QString &Text)
{
    throw EForwarderError(Text.toStdString());
}

// A PEM file that holds what it should, or a clear error naming it.
void CheckPem(const QString &Property, const QString &Path, bool Key)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(Property + QStringLiteral(" \"") + Path + QStringLiteral("\" cannot be read: ") + file.errorString());
    const QByteArray pem = file.readAll();
    const bool found = Key ? !QSslKey(pem, QSsl::Rsa).isNull() || !QSslKey(pem, QSsl::Ec).isNull()
                                 || !QSslKey(pem, QSsl::Dsa).isNull()
                           : !QSslCertificate::fromData(pem, QSsl::Pem).isEmpty();
    if (!found)
        Fail(Property + QStringLiteral(" \"") + Path + QStringLiteral("\" holds no PEM ")
             + (Key ? QStringLiteral("private key") : QStringLiteral("certificate")));
}

TTracerEngine &EngineOf(QObject *Tracer)
{
    if (Tracer == nullptr)
        Fail(QStringLiteral("the forwarder has no Tracer"));
    TTracerEngine *engine = TracerEngineOf(Tracer);
    if (engine == nullptr)
        Fail(QStringLiteral("Tracer: a %1 is no TTracing, TWatchTracing or TOrbalog with its window")
                 .arg(QLatin1String(Tracer->metaObject()->className())));
    if (Tracer->thread() != QThread::currentThread())
        Fail(QStringLiteral("Tracer: the forwarder and its tracer must live on one thread"));
    return *engine;
}

} // namespace

EForwarderError::~EForwarderError() = default;

// ---- the private part ---------------------------------------------------------

TTraceForwarderPrivate::TTraceForwarderPrivate(TTraceForwarder &Public)
    : q(Public)
{}

TTraceForwarderPrivate::~TTraceForwarderPrivate()
{
    Stop();
}

QString &TTraceForwarderPrivate::LocalSocket()
{
    static QString path = QStringLiteral("/dev/log");
    return path;
}

std::size_t &TTraceForwarderPrivate::QueueCapacity()
{
    static std::size_t capacity = TForwardQueue::DefaultCapacity;
    return capacity;
}

int &TTraceForwarderPrivate::StopGrace()
{
    static int grace = 1000;
    return grace;
}

void TTraceForwarderPrivate::Start()
{
    ReapAbandoned();
    TTracerEngine &engine = EngineOf(FTracer);
    if (FCollector.isEmpty())
        Fail(QStringLiteral("the forwarder has no Collector"));
    TTransportSettings settings;
    settings.Address = TCollectorAddress::Parse(FCollector);
    settings.CaFile = FCaFile;
    settings.CertFile = FCertFile;
    settings.KeyFile = FKeyFile;
    settings.LocalSocket = LocalSocket();
    settings.MaxMessageSize = std::size_t(FMaxMessageSize);
    if (settings.Address.Kind == TTransportKind::Tls) {
        if (!FCaFile.isEmpty())
            CheckPem(QStringLiteral("CaFile"), FCaFile, false);
        if (!FCertFile.isEmpty()) {
            CheckPem(QStringLiteral("CertFile"), FCertFile, false);
            CheckPem(QStringLiteral("KeyFile"), FKeyFile.isEmpty() ? FCertFile : FKeyFile, true);
        }
    }
    const QString tag = settings.Address.Tag();

    FQueue = std::make_shared<TForwardQueue>(QueueCapacity());
    FThread = new QThread;
    FThread->setObjectName(QStringLiteral("Orbalog forwarder"));
    FShipper = new TShipper(FQueue, settings, tag);
    FShipper->moveToThread(FThread);
    QObject::connect(FShipper, &TShipper::ConnectedChanged, &q, &TTraceForwarder::ConnectedChanged,
                     Qt::QueuedConnection);
    QObject::connect(
        FShipper, &TShipper::ErrorOccurred, &q,
        [this](const QString &Message) {
            FLastError = Message;
            emit q.ErrorOccurred(Message);
        },
        Qt::QueuedConnection);
    FThread->start();
    QMetaObject::invokeMethod(FShipper, "Start", Qt::QueuedConnection);
    // A forwarder owned by the application object (or a static) would stop
    // after it, when its thread can no longer be reached: it stops first.
    AtApplicationEnd(&q, [this] { Stop(); });
    FProducer = std::make_unique<TForwardProducer>(FQueue, engine, tag);
    // Met inside a start of the tracer: told once that call is over.
    FProducer->OnProblem = [this](const QString &Message) {
        FLastError = Message;
        QMetaObject::invokeMethod(&q, [this, Message] { emit q.ErrorOccurred(Message); }, Qt::QueuedConnection);
    };
}

// The tracer lets go first, so that the run ends where the log ends now;
// the thread then sends what it can within the grace, and is cut short when
// the network holds it longer. A stop takes StopBound at most whatever the
// collector does: a thread still held then by a call into the network (a
// RELP collector that never answers waits out librelp's timeout) is left to
// end on its own, with nothing more to say to the forwarder and no state
// file to write, and is deleted once it has.
void TTraceForwarderPrivate::Stop()
{
    ReapAbandoned();
    if (!FShipper)
        return;
    FProducer.reset();
    QDeadlineTimer bound(StopBound);
    const int grace = std::min(StopGrace(), StopBound - StopMargin);
    QMetaObject::invokeMethod(FShipper, "Stop", Qt::QueuedConnection, Q_ARG(int, grace));
    bool ended = FThread->wait(QDeadlineTimer(std::min<qint64>(grace + StopMargin / 2, bound.remainingTime())));
    if (!ended) {
        FShipper->Interrupt();
        ended = FThread->wait(QDeadlineTimer(std::max<qint64>(0, bound.remainingTime() - StopMargin / 4)));
    }
    FDeliveredBefore += FShipper->Delivered();
    if (ended) {
        delete FShipper;
        delete FThread;
    } else {
        FShipper->Abandon();
        QObject::disconnect(FShipper, nullptr, &q, nullptr);
        const std::lock_guard<std::mutex> lock(AbandonedMutex());
        Abandoned().push_back({FThread, FShipper});
    }
    FShipper = nullptr;
    FThread = nullptr;
    FQueue.reset();
}

std::mutex &TTraceForwarderPrivate::AbandonedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<TTraceForwarderPrivate::TAbandoned> &TTraceForwarderPrivate::Abandoned()
{
    static std::vector<TAbandoned> threads; // never destroyed while one still runs at the end
    return threads;
}

void TTraceForwarderPrivate::ReapAbandoned()
{
    const std::lock_guard<std::mutex> lock(AbandonedMutex());
    auto &threads = Abandoned();
    for (auto i = threads.begin(); i != threads.end();) {
        if (!i->Thread->isFinished()) {
            ++i;
            continue;
        }
        i->Thread->wait();
        delete i->Shipper;
        delete i->Thread;
        i = threads.erase(i);
    }
}

// ---- the component --------------------------------------------------------------

TTraceForwarder::TTraceForwarder(QObject *AOwner)
    : TComponent(AOwner)
    , d(std::make_unique<TTraceForwarderPrivate>(*this))
{}

TTraceForwarder::~TTraceForwarder()
{
    d->Stop();
}

QObject *TTraceForwarder::GetTracer() const
{
    return d->FTracer;
}

void TTraceForwarder::SetTracer(QObject *Value)
{
    if (Value == d->FTracer)
        return;
    if (d->Running() && Value != nullptr)
        EngineOf(Value); // refused before anything changes
    d->Change([&] { d->FTracer = Value; });
}

QString TTraceForwarder::GetCollector() const
{
    return d->FCollector;
}

void TTraceForwarder::SetCollector(const QString &Value)
{
    if (Value == d->FCollector)
        return;
    TCollectorAddress::Parse(Value); // a clear error for anything else
    d->Change([&] { d->FCollector = Value; });
}

QString TTraceForwarder::GetCaFile() const
{
    return d->FCaFile;
}

void TTraceForwarder::SetCaFile(const QString &Value)
{
    if (Value != d->FCaFile)
        d->Change([&] { d->FCaFile = Value; });
}

QString TTraceForwarder::GetCertFile() const
{
    return d->FCertFile;
}

void TTraceForwarder::SetCertFile(const QString &Value)
{
    if (Value != d->FCertFile)
        d->Change([&] { d->FCertFile = Value; });
}

QString TTraceForwarder::GetKeyFile() const
{
    return d->FKeyFile;
}

void TTraceForwarder::SetKeyFile(const QString &Value)
{
    if (Value != d->FKeyFile)
        d->Change([&] { d->FKeyFile = Value; });
}

int TTraceForwarder::GetMaxMessageSize() const
{
    return d->FMaxMessageSize;
}

void TTraceForwarder::SetMaxMessageSize(int Value)
{
    if (Value == d->FMaxMessageSize)
        return;
    if (Value < MinMessageSize)
        Fail(QStringLiteral("MaxMessageSize %1: less than the %2 bytes every syslog collector takes")
                 .arg(Value)
                 .arg(MinMessageSize));
    d->Change([&] { d->FMaxMessageSize = Value; });
}

bool TTraceForwarder::GetActive() const
{
    return d->FActive;
}

void TTraceForwarder::SetActive(bool Value)
{
    if (Value == d->FActive)
        return;
    if (!IsDesigning(this)) {
        if (Value)
            d->Start();
        else
            d->Stop();
    }
    d->FActive = Value;
    emit ActiveChanged(Value);
}

bool TTraceForwarder::GetConnected() const
{
    return d->FShipper != nullptr && d->FShipper->Connected();
}

qint64 TTraceForwarder::GetDelivered() const
{
    return d->FDeliveredBefore + (d->FShipper != nullptr ? d->FShipper->Delivered() : 0);
}

QString TTraceForwarder::GetLastError() const
{
    return d->FLastError;
}

} // namespace Orbalog
