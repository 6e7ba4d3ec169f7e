// tcp:// and tls://: a byte stream to the collector, each message counted
// (RFC 6587, RFC 5425). A message is settled once the system has taken its
// last byte; what the system still held when the connection broke is lost in
// flight, what Qt still held is sent again.

#include "SyslogMessage.h"
#include "TTransport.h"

#include <Orbalog/TTraceForwarder.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <deque>

namespace Orbalog {

namespace {

// More than this waiting in Qt's buffer, and the forwarder holds back.
constexpr qint64 HighWater = 256 * 1024;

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
    explicit TStreamTransport(const TTransportSettings &Settings) : FSettings(Settings) {}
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
        FEnds.clear();
        QObject::connect(socket, &QAbstractSocket::bytesWritten, socket, [this](qint64 Count) { Written(Count); });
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

    void Frame(std::string &Out, std::string_view Message) const override
    {
        Syslog::AppendOctetCounted(Out, Message);
    }

    void Finish(int Milliseconds) override
    {
        if (IsOpen()) {
            QDeadlineTimer deadline(Milliseconds);
            while (FSocket && IsOpen() && FSocket->bytesToWrite() > 0 && !deadline.hasExpired())
                FSocket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        Drop();
    }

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

    void Written(qint64 Count)
    {
        FWritten += std::uint64_t(Count);
        std::size_t settled = 0;
        while (!FEnds.empty() && FEnds.front() <= FWritten) {
            FEnds.pop_front();
            ++settled;
        }
        if (settled > 0 && OnSettled)
            OnSettled(settled);
        if (FWantWritable && FSocket && FSocket->bytesToWrite() <= HighWater / 2) {
            FWantWritable = false;
            if (OnWritable)
                OnWritable();
        }
    }

    void Break(const QString &Reason)
    {
        if (FBroken)
            return;
        FBroken = true;
        FOpen = false;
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
    }

    TTransportSettings FSettings;
    std::unique_ptr<QSslSocket> FSocket;
    bool FOpen = false;
    bool FBroken = false;
    bool FWantWritable = false;
    std::uint64_t FQueued = 0;
    std::uint64_t FWritten = 0;
    std::deque<std::uint64_t> FEnds; // where each unsettled message ends in the stream
};

} // namespace

std::unique_ptr<TTransport> MakeStreamTransport(const TTransportSettings &Settings)
{
    return std::make_unique<TStreamTransport>(Settings);
}

} // namespace Orbalog
