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

/// A Collector that names no transport, a Tracer that is none, TLS files that
/// cannot be read, or a forwarder activated without what it needs.
class ORBALOG_FORWARD_EXPORT EForwarderError : public Exception
{
public:
    using Exception::Exception;
    ~EForwarderError() override;
};

class TTraceForwarderPrivate;

/// Ships every record of a tracer's log to a log collector as RFC 5424 syslog
/// (see the file's description). It lives on its tracer's thread: properties
/// are set and signals arrive there; a thread of its own sends.
class ORBALOG_FORWARD_EXPORT TTraceForwarder : public TComponent
{
    Q_OBJECT
    /// The tracer whose log is shipped: GetTracer and SetTracer.
    Q_PROPERTY(QObject *Tracer READ GetTracer WRITE SetTracer)
    /// Where to: GetCollector and SetCollector.
    Q_PROPERTY(QString Collector READ GetCollector WRITE SetCollector)
    /// The certificate authorities for tls:// (PEM): GetCaFile and SetCaFile.
    Q_PROPERTY(QString CaFile READ GetCaFile WRITE SetCaFile)
    /// This side's certificate for tls:// (PEM): GetCertFile and SetCertFile.
    Q_PROPERTY(QString CertFile READ GetCertFile WRITE SetCertFile)
    /// This side's key for tls:// (PEM): GetKeyFile and SetKeyFile.
    Q_PROPERTY(QString KeyFile READ GetKeyFile WRITE SetKeyFile)
    /// The longest message sent, in bytes: GetMaxMessageSize and SetMaxMessageSize.
    Q_PROPERTY(int MaxMessageSize READ GetMaxMessageSize WRITE SetMaxMessageSize)
    // Last, so that a designed form sets it once the others are in place.
    /// Whether it ships: GetActive and SetActive.
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive NOTIFY ActiveChanged)

public:
    /// An inactive forwarder owned by AOwner.
    explicit TTraceForwarder(QObject *AOwner = nullptr);
    /// Sends, for a moment, what it holds, then stops, within 3 seconds
    /// whatever the collector does: what stays unsent is in the log, and the
    /// state file says from where.
    ~TTraceForwarder() override;

    /// The tracer whose log is shipped; nullptr when none is set.
    QObject *GetTracer() const;
    /// Sets the tracer: a TTracing, a TWatchTracing or a TOrbalog (its
    /// window's watch tracer). Anything else raises EForwarderError, at once
    /// while active, otherwise when activated.
    void SetTracer(QObject *Value);
    /// tcp://host:port, tls://host:port, relp://host:port, udp://host:port or
    /// local (the system's syslog socket: journald or the local daemon).
    QString GetCollector() const;
    /// Sets the collector; a text in none of the forms of GetCollector raises
    /// EForwarderError naming the forms accepted.
    void SetCollector(const QString &Value);
    /// For tls://: the certificate authorities the collector's certificate is
    /// checked against (empty: the system's), a PEM file.
    QString GetCaFile() const;
    /// Sets CaFile.
    void SetCaFile(const QString &Value);
    /// For tls://: this side's certificate (PEM), when the collector asks for one.
    QString GetCertFile() const;
    /// Sets CertFile.
    void SetCertFile(const QString &Value);
    /// For tls://: the key of CertFile (PEM).
    QString GetKeyFile() const;
    /// Sets KeyFile.
    void SetKeyFile(const QString &Value);
    /// The longest message sent, in bytes: a longer one is cut, ending with
    /// " [cut: N bytes]" (N: its length before). The default is what a stock
    /// rsyslog takes whole (its maxMessageSize); syslog-ng and journald take
    /// more. A collector given a longer message cuts it itself, and rsyslog
    /// may then take the rest for messages of their own. From MinMessageSize
    /// on; over udp:// and to local, 8 KiB at most whatever the value.
    static constexpr int DefaultMaxMessageSize = 8096;
    /// The smallest MaxMessageSize accepted: room for the header and some text.
    static constexpr int MinMessageSize = 480;
    /// The longest message sent, in bytes (see DefaultMaxMessageSize).
    int GetMaxMessageSize() const;
    /// Sets the longest message sent. Raises EForwarderError below
    /// MinMessageSize.
    void SetMaxMessageSize(int Value);
    /// Whether the forwarder ships the tracer's records.
    bool GetActive() const;
    /// Starts or stops shipping. Raises EForwarderError when the forwarder
    /// lacks what it needs. Setting another property while active starts the
    /// forwarder again with it. Stopping takes 3 seconds at most, as the
    /// destructor.
    void SetActive(bool Value);

    /// While active: whether the collector is connected.
    bool GetConnected() const;
    /// While active: how many records the collector has taken so far.
    qint64 GetDelivered() const;
    /// The last trouble met reaching the collector; empty when none.
    QString GetLastError() const;

Q_SIGNALS:
    /// Active took another value (also when a failure stopped the forwarder).
    void ActiveChanged(bool Active);
    /// The connection to the collector was made or lost.
    void ConnectedChanged(bool Connected);
    /// Trouble reaching the collector; the forwarder keeps trying.
    void ErrorOccurred(const QString &Message);

private:
    friend class TTraceForwarderPrivate;
    std::unique_ptr<TTraceForwarderPrivate> d;
};

} // namespace Orbalog
