/*
 * Runs rsyslogd as a child process for the tests and reads back what it wrote. The first Start
 * calls Prepare: Prepare makes certificates with openssl, picks a loopback port for each network
 * input and writes rsyslog.conf. Start then launches rsyslogd and polls until the stream inputs
 * accept connections and the local socket exists. Each ruleset writes one file per input, which
 * Received parses and WaitFor polls. Stop and Kill end the process, and the destructor calls Stop.
 */
#pragma once
// A real rsyslogd for the forwarder's tests: started by the test itself, in
// the foreground, on loopback ports chosen free at run time, with a
// configuration, a work folder, a pid file and certificates of its own in a
// folder of the test's (no system path, no service). Every message received
// on each input goes to a file of its own, one JSON object a line holding
// every field (PRI, timestamp, host, app name, process id, message id,
// structured data, message, and the message as it came).

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <functional>

class Rsyslog
{
public:
    // DefaultLimits: rsyslog's own message and frame limits, as a stock
    // collector has them (else messages of up to 64k are taken whole).
    explicit Rsyslog(const QString &Folder, bool DefaultLimits = false)
        : FFolder(Folder)
        , FDefaultLimits(DefaultLimits)
    {
        // mkpath also creates Folder itself, and the work folder must exist before rsyslogd reads
        // the workDirectory setting that points at it.
        QDir().mkpath(Folder + QStringLiteral("/work"));
    }
    ~Rsyslog() { Stop(); }

    // False, with the reason, when rsyslogd cannot be started here.
    bool Start(QString &Why)
    {
        // A zero first port means Prepare has not run yet, so a Start after Stop reuses the same
        // ports, configuration and certificates.
        if (FPorts[0] == 0 && !Prepare(Why))
            return false;
        FProcess.setProgram(Executable());
        // -n keeps rsyslogd in the foreground, so FProcess owns it and can end it. -f and -i point
        // at files in the test's folder.
        FProcess.setArguments({QStringLiteral("-n"), QStringLiteral("-f"), Path(QStringLiteral("rsyslog.conf")),
                               QStringLiteral("-i"), Path(QStringLiteral("rsyslog.pid"))});
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        // Output() reads this file back for the reasons Start gives; Append keeps the output of
        // earlier runs in it.
        FProcess.setStandardOutputFile(Path(QStringLiteral("rsyslogd.out")), QIODevice::Append);
        FProcess.start();
        if (!FProcess.waitForStarted(5000)) {
            Why = QStringLiteral("rsyslogd did not start: ") + FProcess.errorString();
            return false;
        }
        // Ready once its stream inputs accept connections.
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms for up to 15 s. UDP is not probed because it has no connection to
        // accept, and the local socket is checked by its file appearing.
        while (waited.elapsed() < 15000) {
            if (FProcess.state() != QProcess::Running) {
                Why = QStringLiteral("rsyslogd ended at once: ") + QString::fromLocal8Bit(Output());
                return false;
            }
            if (Accepts(Port(Tcp)) && Accepts(Port(Tls)) && Accepts(Port(Relp)) && QFile::exists(LocalSocket()))
                return true;
            QTest::qWait(50);
        }
        Why = QStringLiteral("rsyslogd did not open its ports: ") + QString::fromLocal8Bit(Output());
        // Stops a process that never got ready, so no rsyslogd outlives the failed Start.
        Stop();
        return false;
    }

    // Ends rsyslogd abruptly, with no shutdown of its own, and waits up to 10 s for it to exit.
    void Kill()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }

    // Asks rsyslogd to end and falls back to Kill when it has not exited within 10 s.
    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            Kill();
    }

    // The values index FPorts, and their order must match the names list in Collector.
    enum Input { Tcp, Tls, Relp, Udp };
    quint16 Port(Input Which) const { return FPorts[Which]; }
    QString Collector(const QString &Transport) const
    {
        static const QStringList names{QStringLiteral("tcp"), QStringLiteral("tls"), QStringLiteral("relp"),
                                       QStringLiteral("udp")};
        if (Transport == QLatin1String("local"))
            return Transport;
        return Transport + QStringLiteral("://127.0.0.1:") + QString::number(FPorts[names.indexOf(Transport)]);
    }
    QString LocalSocket() const { return Path(QStringLiteral("log.sock")); }
    QString CaFile() const { return Path(QStringLiteral("ca.pem")); }
    QString ClientCert() const { return Path(QStringLiteral("client.pem")); }
    QString ClientKey() const { return Path(QStringLiteral("client.key")); }

    // What arrived on an input (tcp, tls, relp, udp, local) so far.
    QList<QJsonObject> Received(const QString &Transport) const
    {
        QList<QJsonObject> lines;
        QFile file(Path(Transport + QStringLiteral(".jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }

    // Waits until Done says what arrived is complete.
    bool WaitFor(const QString &Transport, const std::function<bool(const QList<QJsonObject> &)> &Done,
                 int Milliseconds)
    {
        QElapsedTimer waited;
        waited.start();
        // Checks at least once even when Milliseconds is zero or less.
        do {
            if (Done(Received(Transport)))
                return true;
            QTest::qWait(100);
        } while (waited.elapsed() < Milliseconds);
        // One more check after the deadline, so something that arrived during the last wait still
        // counts.
        return Done(Received(Transport));
    }

    QByteArray Output() const
    {
        QFile file(Path(QStringLiteral("rsyslogd.out")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString Executable()
    {
        // Looks only in these sbin folders; an empty result is what Prepare reports as not
        // installed.
        return QStandardPaths::findExecutable(
            QStringLiteral("rsyslogd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
    }

    QString Path(const QString &Name) const { return FFolder + QLatin1Char('/') + Name; }

    static bool Accepts(quint16 Port)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), Port);
        // A 200 ms connect; the socket closes the connection when it goes out of scope.
        return socket.waitForConnected(200);
    }

    static quint16 FreeTcpPort()
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port; the server closes on return, which releases the
        // port for rsyslogd. The result is 0 when listen fails.
        return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
    }

    static quint16 FreeUdpPort()
    {
        QUdpSocket socket;
        return socket.bind(QHostAddress::LocalHost, 0) ? socket.localPort() : 0;
    }

    bool Run(const QStringList &Arguments, QString &Why) const
    {
        QProcess process;
        // The working directory is the test folder, so the relative file names in the openssl
        // arguments land there.
        process.setWorkingDirectory(FFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), Arguments);
        // A timeout, a crash and a nonzero exit all count as failure; Why then holds the command
        // line and its merged output.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            Why = QStringLiteral("openssl %1 failed: %2")
                      .arg(Arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
            return false;
        }
        return true;
    }

    // A certificate authority, a server certificate for 127.0.0.1 and a
    // client certificate, all made here.
    bool MakeCertificates(QString &Why) const
    {
        QFile extensions(Path(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        extensions.close();
        const QString days = QStringLiteral("2");
        // Steps run in order and && stops at the first failure, leaving that step's reason in Why.
        // The CA is made first because both later signings use ca.pem and ca.key.
        return Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
                    days, "-subj", "/CN=Orbalog test CA"},
                   Why)
               && Run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=localhost"},
                      Why)
               && Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                       "-out", "server.pem", "-days", days, "-extfile", "server.ext"},
                      Why)
               && Run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "client.key", "-out", "client.csr", "-subj",
                       "/CN=orbalog-client"},
                      Why)
               && Run({"x509", "-req", "-in", "client.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                       "-out", "client.pem", "-days", days},
                      Why);
    }

    bool Prepare(QString &Why)
    {
        if (Executable().isEmpty()) {
            Why = QStringLiteral("rsyslogd is not installed (Debian: rsyslog, rsyslog-relp, rsyslog-gnutls)");
            return false;
        }
        if (!MakeCertificates(Why))
            return false;
        // Ports are chosen only after the certificates, and the order of the Input values is the
        // order of FPorts.
        FPorts[Tcp] = FreeTcpPort();
        FPorts[Tls] = FreeTcpPort();
        FPorts[Relp] = FreeTcpPort();
        FPorts[Udp] = FreeUdpPort();
        QFile conf(Path(QStringLiteral("rsyslog.conf")));
        if (!conf.open(QIODevice::WriteOnly)) {
            Why = conf.errorString();
            return false;
        }
        // In this text '@' stands for the folder and %tcp, %tls, %udp and %relp for the ports;
        // they are replaced below, so no other '@' may appear here. Each jsonf property writes a
        // quoted name and value pair.
        QString text = QStringLiteral(R"(
global(workDirectory="@/work" maxMessageSize="64k" parser.escapeControlCharactersOnReceive="off"
  defaultNetstreamDriverCAFile="@/ca.pem" defaultNetstreamDriverCertFile="@/server.pem"
  defaultNetstreamDriverKeyFile="@/server.key")
# Each message is written before it is acknowledged: a killed collector
# loses nothing it acknowledged.
main_queue(queue.type="Direct")
template(name="fields" type="list") {
  constant(value="{")
  property(name="pri" format="jsonf" outname="pri") constant(value=",")
  property(name="timestamp" dateFormat="rfc3339" format="jsonf" outname="time") constant(value=",")
  property(name="hostname" format="jsonf" outname="host") constant(value=",")
  property(name="app-name" format="jsonf" outname="app") constant(value=",")
  property(name="procid" format="jsonf" outname="procid") constant(value=",")
  property(name="msgid" format="jsonf" outname="msgid") constant(value=",")
  property(name="structured-data" format="jsonf" outname="sd") constant(value=",")
  property(name="msg" format="jsonf" outname="msg") constant(value=",")
  property(name="rawmsg" format="jsonf" outname="raw")
  constant(value="}\n")
}
module(load="imtcp" streamDriver.name="gtls" streamDriver.mode="0")
module(load="imudp")
module(load="imrelp")
module(load="imuxsock" SysSock.Use="off")
input(type="imtcp" address="127.0.0.1" port="%tcp" ruleset="tcp")
input(type="imtcp" address="127.0.0.1" port="%tls" ruleset="tls" streamDriver.name="gtls" streamDriver.mode="1"
  streamDriver.authMode="x509/certvalid")
input(type="imudp" address="127.0.0.1" port="%udp" ruleset="udp" rcvbufSize="8m")
input(type="imrelp" address="127.0.0.1" port="%relp" ruleset="relp")
input(type="imuxsock" socket="@/log.sock" ruleset="local" ratelimit.interval="0")
)");
        // One ruleset per input, each writing to <name>.jsonl in the folder, which is the file
        // Received reads for that name.
        for (const char *name : {"tcp", "tls", "udp", "relp", "local"}) {
            text += QStringLiteral("ruleset(name=\"%1\") { action(type=\"omfile\" file=\"@/%1.jsonl\" "
                                   "template=\"fields\" flushOnTXEnd=\"on\" asyncWriting=\"off\") }\n")
                        .arg(QLatin1String(name));
        }
        // Without maxMessageSize, rsyslog applies its own default limit.
        if (FDefaultLimits)
            text.replace(QStringLiteral(" maxMessageSize=\"64k\""), QString());
        text.replace(QStringLiteral("%tcp"), QString::number(FPorts[Tcp]));
        text.replace(QStringLiteral("%tls"), QString::number(FPorts[Tls]));
        text.replace(QStringLiteral("%udp"), QString::number(FPorts[Udp]));
        text.replace(QStringLiteral("%relp"), QString::number(FPorts[Relp]));
        // '@' is replaced last, after the port placeholders.
        text.replace(QLatin1Char('@'), FFolder);
        conf.write(text.toUtf8());
        return true;
    }

    // Test folder; every path from Path lives here.
    QString FFolder;
    bool FDefaultLimits = false;
    // Indexed by Input; all zero until Prepare runs.
    quint16 FPorts[4] = {0, 0, 0, 0};
    QProcess FProcess;
};
