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
{
}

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
    TTracerEngine &engine = EngineOf(FTracer);
    if (FCollector.isEmpty())
        Fail(QStringLiteral("the forwarder has no Collector"));
    TTransportSettings settings;
    settings.Address = TCollectorAddress::Parse(FCollector);
    settings.CaFile = FCaFile;
    settings.CertFile = FCertFile;
    settings.KeyFile = FKeyFile;
    settings.LocalSocket = LocalSocket();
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
    QObject::connect(FShipper, &TShipper::ErrorOccurred, &q, [this](const QString &Message) {
        FLastError = Message;
        emit q.ErrorOccurred(Message);
    }, Qt::QueuedConnection);
    FThread->start();
    QMetaObject::invokeMethod(FShipper, "Start", Qt::QueuedConnection);
    // A forwarder owned by the application object (or a static) would stop
    // after it, when its thread can no longer be reached: it stops first.
    AtApplicationEnd(&q, [this] { Stop(); });
    FProducer = std::make_unique<TForwardProducer>(FQueue, engine, tag);
}

// The tracer lets go first, so that the run ends where the log ends now;
// the thread then sends what it can within the grace, and is cut short when
// the network holds it longer.
void TTraceForwarderPrivate::Stop()
{
    if (!FShipper)
        return;
    FProducer.reset();
    const int grace = StopGrace();
    QMetaObject::invokeMethod(FShipper, "Stop", Qt::QueuedConnection, Q_ARG(int, grace));
    if (!FThread->wait(QDeadlineTimer(grace + 2000))) {
        FShipper->Interrupt();
        FThread->wait();
    }
    FDeliveredBefore += FShipper->Delivered();
    delete FShipper;
    FShipper = nullptr;
    delete FThread;
    FThread = nullptr;
    FQueue.reset();
}

// ---- the component --------------------------------------------------------------

TTraceForwarder::TTraceForwarder(QObject *AOwner)
    : TComponent(AOwner)
    , d(std::make_unique<TTraceForwarderPrivate>(*this))
{
}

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
