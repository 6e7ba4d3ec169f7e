#pragma once
// The trace forwarder: a non-visual component that ships every record of a
// tracer's log to the fleet's log collector as RFC 5424 syslog, over TCP,
// TLS, RELP or UDP, or to the system's own syslog socket.
//
//     Orbalog::TTraceForwarder forwarder(owner);
//     forwarder.SetTracer(&tracer);                    // a TTracing, TWatchTracing or TOrbalog
//     forwarder.SetCollector("relp://logs.example.com:2514");
//     forwarder.SetActive(true);
//
// The application never waits for the network: the tracer hands each record
// over and a thread of the forwarder's own sends it. The log stays the source
// of truth: what the collector has not taken yet is kept (in memory up to a
// bound, beyond it read back from the log), sent in order once the collector
// is back, and a state file beside the log says how far it got, so that an
// application restarted with RestartTrace goes on from there. See the README,
// "Collecting traces from many machines", for what each transport promises.
//
// A forwarder lives on its tracer's thread; its properties are set there.

#include <Orbalog/Exception.h>
#include <Orbalog/OrbalogForwardExport.h>
#include <Orbalog/TComponent.h>

#include <QString>

#include <memory>

namespace Orbalog {

// A Collector that names no transport, a Tracer that is none, TLS files that
// cannot be read, or a forwarder activated without what it needs.
class ORBALOG_FORWARD_EXPORT EForwarderError : public Exception
{
public:
    using Exception::Exception;
    ~EForwarderError() override;
};

class TTraceForwarderPrivate;

class ORBALOG_FORWARD_EXPORT TTraceForwarder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject *Tracer READ GetTracer WRITE SetTracer)
    Q_PROPERTY(QString Collector READ GetCollector WRITE SetCollector)
    Q_PROPERTY(QString CaFile READ GetCaFile WRITE SetCaFile)
    Q_PROPERTY(QString CertFile READ GetCertFile WRITE SetCertFile)
    Q_PROPERTY(QString KeyFile READ GetKeyFile WRITE SetKeyFile)
    Q_PROPERTY(int MaxMessageSize READ GetMaxMessageSize WRITE SetMaxMessageSize)
    // Last, so that a designed form sets it once the others are in place.
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive NOTIFY ActiveChanged)

public:
    explicit TTraceForwarder(QObject *AOwner = nullptr);
    // Sends, for a moment, what it holds, then stops, within 3 seconds
    // whatever the collector does: what stays unsent is in the log, and the
    // state file says from where.
    ~TTraceForwarder() override;

    QObject *GetTracer() const;
    void SetTracer(QObject *Value);
    // tcp://host:port, tls://host:port, relp://host:port, udp://host:port or
    // local (the system's syslog socket: journald or the local daemon).
    QString GetCollector() const;
    void SetCollector(const QString &Value);
    // For tls://: the certificate authorities the collector's certificate is
    // checked against (empty: the system's), and a certificate and key of
    // this side when the collector asks for one (PEM files).
    QString GetCaFile() const;
    void SetCaFile(const QString &Value);
    QString GetCertFile() const;
    void SetCertFile(const QString &Value);
    QString GetKeyFile() const;
    void SetKeyFile(const QString &Value);
    // The longest message sent, in bytes: a longer one is cut, ending with
    // " [cut: N bytes]" (N: its length before). The default is what a stock
    // rsyslog takes whole (its maxMessageSize); syslog-ng and journald take
    // more. A collector given a longer message cuts it itself, and rsyslog
    // may then take the rest for messages of their own. From MinMessageSize
    // on; over udp:// and to local, 8 KiB at most whatever the value.
    static constexpr int DefaultMaxMessageSize = 8096;
    static constexpr int MinMessageSize = 480;
    int GetMaxMessageSize() const;
    void SetMaxMessageSize(int Value);
    bool GetActive() const;
    // Raises EForwarderError when the forwarder lacks what it needs. Setting
    // another property while active starts the forwarder again with it.
    // Stopping takes 3 seconds at most, as the destructor.
    void SetActive(bool Value);

    // While active: whether the collector is connected, how many records it
    // has taken so far, and the last trouble met reaching it.
    bool GetConnected() const;
    qint64 GetDelivered() const;
    QString GetLastError() const;

signals:
    void ActiveChanged(bool Active);
    void ConnectedChanged(bool Connected);
    void ErrorOccurred(const QString &Message);

private:
    friend class TTraceForwarderPrivate;
    std::unique_ptr<TTraceForwarderPrivate> d;
};

} // namespace Orbalog
