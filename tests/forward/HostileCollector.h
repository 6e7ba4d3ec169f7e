#pragma once
// Small collectors on loopback for the forwarder's tests, each with one way
// of behaving badly or well: one that reads octet-counted syslog messages
// and keeps them, one that takes the connection and never reads, one that
// streams bytes back without end, and RELP peers that never answer or
// announce a frame of a gigabyte. They run on the test's thread: its event
// loop must turn (QTest::qWait) for them to read or write.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class HostileCollector : public QObject
{
public:
    enum Kind {
        Reads, // reads octet-counted messages and keeps them
        NeverReads, // takes the connection, reads nothing
        StreamsBack, // reads nothing, writes back without end
        RelpSilent, // takes the RELP session, never answers
        RelpHugeFrame, // answers the RELP open with a frame that says it holds a gigabyte
        NeverAccepts // its queue of connections is full: a connection is never made
    };

    // Port 0: any free port. ReceiveBuffer > 0: the system's receive buffer
    // of accepted connections, in bytes (no growing). CertFile and KeyFile:
    // TLS with that certificate (PEM files).
    explicit HostileCollector(Kind Behaviour, quint16 Port = 0, int ReceiveBuffer = 0, const QString &CertFile = {},
                              const QString &KeyFile = {})
        : FKind(Behaviour)
    {
        if (!CertFile.isEmpty()) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificateChain(QSslCertificate::fromPath(CertFile));
            QFile key(KeyFile);
            if (key.open(QIODevice::ReadOnly))
                configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            FServerOwned = std::move(server);
        }
        FServer = FServerOwned ? FServerOwned.get() : &FPlainServer;
        if (Behaviour == NeverAccepts) {
            // No room in the queue: the system drops what asks to connect.
            FFull = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(FFull, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(FFull, 0) != 0
                || ::getsockname(FFull, reinterpret_cast<sockaddr *>(&address), &length) != 0)
                return;
            FFullPort = ntohs(address.sin_port);
            for (int i = 0; i < 3; ++i) {
                auto filler = std::make_unique<QTcpSocket>();
                filler->connectToHost(QHostAddress::LocalHost, FFullPort);
                filler->waitForConnected(300);
                FSockets.push_back(std::move(filler));
            }
            return;
        }
        if (ReceiveBuffer > 0) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof ReceiveBuffer);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(Port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
                || !FServer->setSocketDescriptor(fd))
                ::close(fd);
        } else {
            FServer->listen(QHostAddress::LocalHost, Port);
        }
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = FServer->nextPendingConnection())
                Accepted(socket);
        });
    }

    ~HostileCollector() override
    {
        FSockets.clear();
        if (FFull >= 0)
            ::close(FFull);
    }

    bool IsListening() const { return FKind == NeverAccepts ? FFullPort != 0 : FServer->isListening(); }
    quint16 Port() const { return FKind == NeverAccepts ? FFullPort : FServer->serverPort(); }
    int Connections() const { return FConnections; }
    const QList<QByteArray> &Messages() const { return FMessages; }
    // Bytes the system took from it to send back.
    qint64 BytesSentBack() const { return FSentBack; }
    // Stops taking connections and drops those it has.
    void Close()
    {
        FServer->close();
        FSockets.clear();
    }

private:
    void Accepted(QTcpSocket *Socket)
    {
        ++FConnections;
        FSockets.emplace_back(Socket);
        Socket->setParent(nullptr);
        switch (FKind) {
        case Reads:
            connect(Socket, &QIODevice::readyRead, this, [this, Socket] { Read(Socket); });
            break;
        case NeverReads:
        case RelpSilent:
        case NeverAccepts:
            Socket->setReadBufferSize(1);
            break;
        case StreamsBack:
            Socket->setReadBufferSize(1);
            // Counted once the system took the bytes: the forwarder's side
            // has read what came before.
            if (auto *tls = qobject_cast<QSslSocket *>(Socket)) {
                connect(tls, &QSslSocket::encryptedBytesWritten, this, [this, Socket](qint64 Count) {
                    FSentBack += Count;
                    Stream(Socket);
                });
                if (!tls->isEncrypted())
                    connect(tls, &QSslSocket::encrypted, this, [this, Socket] { Stream(Socket); });
                else
                    Stream(Socket);
            } else {
                connect(Socket, &QIODevice::bytesWritten, this, [this, Socket](qint64 Count) {
                    FSentBack += Count;
                    Stream(Socket);
                });
                Stream(Socket);
            }
            break;
        case RelpHugeFrame:
            Socket->setReadBufferSize(1);
            Socket->write("1 rsp 1000000000 200 OK\nrelp_version=0\n");
            break;
        }
    }

    void Read(QTcpSocket *Socket)
    {
        QByteArray &pending = FPending[Socket];
        pending += Socket->readAll();
        for (;;) {
            const qsizetype space = pending.indexOf(' ');
            if (space <= 0)
                return;
            bool ok = false;
            const qsizetype length = pending.left(space).toLongLong(&ok);
            if (!ok || pending.size() < space + 1 + length)
                return;
            FMessages << pending.mid(space + 1, length);
            pending.remove(0, space + 1 + length);
        }
    }

    void Stream(QTcpSocket *Socket)
    {
        static const QByteArray chunk(1 << 20, 'x');
        const auto pending = [Socket] {
            const auto *tls = qobject_cast<QSslSocket *>(Socket);
            return Socket->bytesToWrite() + (tls != nullptr ? tls->encryptedBytesToWrite() : 0);
        };
        while (pending() < chunk.size()) {
            if (Socket->write(chunk) <= 0)
                return;
        }
    }

    Kind FKind;
    QTcpServer FPlainServer;
    std::unique_ptr<QTcpServer> FServerOwned; // a QSslServer for TLS
    QTcpServer *FServer = nullptr;
    std::vector<std::unique_ptr<QTcpSocket>> FSockets;
    std::map<QTcpSocket *, QByteArray> FPending;
    QList<QByteArray> FMessages;
    int FConnections = 0;
    int FFull = -1; // NeverAccepts: the listening socket
    quint16 FFullPort = 0;
    qint64 FSentBack = 0;
};
