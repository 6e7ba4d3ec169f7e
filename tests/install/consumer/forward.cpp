// A console program that ships its records to a collector with the
// forwarder: here a UDP socket of its own on loopback, which prints what
// arrives.
#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/TTracing.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QUdpSocket collector;
    if (!collector.bind(QHostAddress::LocalHost, 0))
        return 3;
    Orbalog::TTracing tracer;
    tracer.FileName = QString::fromLocal8Bit(argv[1]);
    Orbalog::TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("udp://127.0.0.1:%1").arg(collector.localPort()));
    forwarder.SetActive(true);
    tracer.StartTrace();
    tracer.Trace(1, "forwarded record %d", 5);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!collector.waitForReadyRead(100))
            continue;
        const QByteArray data = collector.receiveDatagram().data();
        if (data.contains("forwarded record 5")) {
            std::printf("%s\n", data.constData());
            return 0;
        }
    }
    return 1;
}
