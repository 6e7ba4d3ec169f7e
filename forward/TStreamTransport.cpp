// tcp:// and tls://: a byte stream to the collector, each message counted
// (RFC 6587, RFC 5425). A message is settled once the collector's system has
// acknowledged its last byte (the socket's send queue, which the system
// reports, no longer holds it): that is all a stream can know, since the
// collector's program may still not have read it. When the connection
// breaks, what Qt had not handed to the system yet is sent again; what the
// system held unacknowledged is lost in flight, neither sent twice nor
// counted delivered.
//
// Nothing the collector sends is needed: it is read and dropped, so that a
// collector that streams bytes back holds no memory here.

#include "SyslogMessage.h"
#include "TTransport.h"

#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/private/SocketCalls.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <deque>

namespace Orbalog {

namespace {

// More than this waiting in Qt's buffer, and the forwarder holds back.
constexpr qint64 HighWater = 256 * 1024;
// What Qt may hold of the collector's bytes before they are dropped.
constexpr qint64 ReadBound = 16 * 1024;
// How often the send queue is looked at while messages wait for the
// collector's acknowledgement.
constexpr int AckPoll = 50;
// How long a stop waits for the collector to answer the end of a connection.
constexpr int CloseWait = 300;

QSslKey ReadKey(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return QSslKey();
    const QByteArray pem = file.readAll();
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

class TStreamTransport final : public TTransport
{
public:
    explicit TStreamTransport(const TTransportSettings &Settings)
        : FSettings(Settings)
    {
        FAckTimer.setInterval(AckPoll);
        QObject::connect(&FAckTimer, &QTimer::timeout, [this] { Settle(); });
    }
    ~TStreamTransport() override { Drop(); }

    void Open() override
    {
        Drop();
        FSocket = std::make_unique<QSslSocket>();
        QSslSocket *socket = FSocket.get();
        FBroken = false;
        FOpen = false;
        FQueued = 0;
        FWritten = 0;
        FAgain = 0;
        FEnds.clear();
        socket->setReadBufferSize(ReadBound);
        QObject::connect(socket, &QAbstractSocket::bytesWritten, socket, [this](qint64 Count) { Written(Count); });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this] { Discard(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                         [this](QAbstractSocket::SocketError) { Break(FSocket->errorString()); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                         [this] { Break(QStringLiteral("the collector closed the connection")); });
        const bool tls = FSettings.Address.Kind == TTransportKind::Tls;
        if (tls) {
            QObject::connect(socket, &QSslSocket::sslErrors, socket, [this](const QList<QSslError> &Errors) {
                QStringList texts;
                for (const QSslError &error : Errors)
                    texts << error.errorString();
                Break(QStringLiteral("TLS: ") + texts.join(QStringLiteral("; ")));
            });
            QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { Opened(); });
            socket->setSslConfiguration(Configuration());
            socket->connectToHostEncrypted(FSettings.Address.Host, FSettings.Address.Port);
        } else {
            QObject::connect(socket, &QAbstractSocket::connected, socket, [this] { Opened(); });
            socket->connectToHost(FSettings.Address.Host, FSettings.Address.Port);
        }
    }

    void Close() override { Drop(); }
    bool IsOpen() const override { return FOpen && !FBroken; }

    TSend Send(std::string_view Message) override
    {
        if (!IsOpen())
            return TSend::Broken;
        if (FSocket->bytesToWrite() > HighWater) {
            FWantWritable = true;
            return TSend::Congested;
        }
        const qint64 written = FSocket->write(Message.data(), qint64(Message.size()));
        if (written != qint64(Message.size())) {
            Break(FSocket->errorString());
            return TSend::Broken;
        }
        FQueued += Message.size();
        FEnds.push_back(FQueued);
        return TSend::Sent;
    }

    void Frame(std::string &Out, std::string_view Message) const override { Syslog::AppendOctetCounted(Out, Message); }

    // Sends what Qt holds and waits for the collector's acknowledgement, both
    // within Milliseconds; then ends the connection in order (a TLS session
    // with its closing message), waiting a moment for the collector's end.
    void Finish(int Milliseconds) override
    {
        if (IsOpen()) {
            QDeadlineTimer deadline(Milliseconds);
            while (FSocket && IsOpen() && FSocket->bytesToWrite() > 0 && !deadline.hasExpired())
                FSocket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            while (FSocket && IsOpen() && !FEnds.empty() && !deadline.hasExpired()) {
                Settle();
                if (!FEnds.empty())
                    FSocket->waitForReadyRead(
                        int(std::min<qint64>(AckPoll / 5, std::max<qint64>(1, deadline.remainingTime()))));
            }
            Settle();
        }
        if (FSocket && IsOpen()) {
            FClosing = true;
            FSocket->disconnectFromHost();
            if (FSocket->state() != QAbstractSocket::UnconnectedState)
                FSocket->waitForDisconnected(CloseWait);
        }
        Drop();
    }

    // Of the unsettled messages, those Qt had not handed to the system when
    // the connection broke.
    std::size_t ToSendAgain(std::size_t Unsettled) const override { return std::min(FAgain, Unsettled); }
    bool KeepsUnsettled() const override { return false; }

private:
    QSslConfiguration Configuration() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!FSettings.CaFile.isEmpty())
            configuration.setCaCertificates(QSslCertificate::fromPath(FSettings.CaFile, QSsl::Pem));
        if (!FSettings.CertFile.isEmpty()) {
            configuration.setLocalCertificateChain(QSslCertificate::fromPath(FSettings.CertFile, QSsl::Pem));
            configuration.setPrivateKey(ReadKey(FSettings.KeyFile.isEmpty() ? FSettings.CertFile : FSettings.KeyFile));
        }
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return configuration;
    }

    void Opened()
    {
        FOpen = true;
        if (OnOpened)
            OnOpened();
    }

    // The stream's bytes the collector's system has surely acknowledged:
    // those handed to the system less what its send queue still holds (over
    // TLS, less the encrypted bytes Qt still holds too: each plain byte is
    // at least one encrypted byte, so this never counts too much).
    std::uint64_t Acknowledged() const
    {
        if (!FSocket)
            return 0;
        const std::int64_t queued = UnacknowledgedBytes(int(FSocket->socketDescriptor()));
        if (queued < 0)
            return FWritten; // not said: as far as the system took them
        const std::uint64_t held = std::uint64_t(queued) + std::uint64_t(FSocket->encryptedBytesToWrite());
        return FWritten > held ? FWritten - held : 0;
    }

    void Settle()
    {
        const std::uint64_t acknowledged = Acknowledged();
        std::size_t settled = 0;
        while (!FEnds.empty() && FEnds.front() <= acknowledged) {
            FEnds.pop_front();
            ++settled;
        }
        if (FEnds.empty())
            FAckTimer.stop();
        else if (!FAckTimer.isActive())
            FAckTimer.start();
        if (settled > 0 && OnSettled)
            OnSettled(settled);
    }

    void Discard()
    {
        char scratch[4096];
        while (FSocket && FSocket->bytesAvailable() > 0) {
            if (FSocket->read(scratch, sizeof scratch) <= 0)
                break;
        }
    }

    void Written(qint64 Count)
    {
        FWritten += std::uint64_t(Count);
        Settle();
        if (FWantWritable && FSocket && FSocket->bytesToWrite() <= HighWater / 2) {
            FWantWritable = false;
            if (OnWritable)
                OnWritable();
        }
    }

    void Break(const QString &Reason)
    {
        if (FBroken || FClosing)
            return;
        FBroken = true;
        FOpen = false;
        FAckTimer.stop();
        FAgain = 0;
        for (const std::uint64_t end : FEnds)
            FAgain += end > FWritten ? 1 : 0;
        if (OnBroken)
            OnBroken(Reason);
    }

    // The socket goes later: this may run inside one of its signals.
    void Drop()
    {
        if (!FSocket)
            return;
        QSslSocket *socket = FSocket.release();
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
        FOpen = false;
        FClosing = false;
        FAckTimer.stop();
    }

    TTransportSettings FSettings;
    std::unique_ptr<QSslSocket> FSocket;
    bool FOpen = false;
    bool FBroken = false;
    bool FWantWritable = false;
    std::uint64_t FQueued = 0;
    std::uint64_t FWritten = 0;
    std::deque<std::uint64_t> FEnds; // where each unsettled message ends in the stream
    std::size_t FAgain = 0; // at the break: how many of them the system never took
    bool FClosing = false;
    QTimer FAckTimer;
};

} // namespace

std::unique_ptr<TTransport> MakeStreamTransport(const TTransportSettings &Settings)
{
    return std::make_unique<TStreamTransport>(Settings);
}

} // namespace Orbalog
