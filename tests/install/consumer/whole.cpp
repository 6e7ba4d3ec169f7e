// The README's example: the whole library, a record, an error and a dump.
#include <Orbalog/TTracing.h>

#include <QCoreApplication>

#include <array>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Orbalog::TTracing tracer(&app);
    tracer.FileName = QString::fromLocal8Bit(argv[1]);
    tracer.SetTraceLevel(2);
    tracer.StartTrace();
    tracer.Trace(1, "Opening %s (%d)", "data.db", 1);
    tracer.Trace(0, "Cannot open %s", "data.db");
    const std::array<unsigned char, 4> frame{0x02, 0x41, 0x42, 0x03};
    tracer.TraceBuffer(2, "Receive", "frame", frame, 0, int(frame.size()) - 1, 1);
    tracer.StopTrace();
    return 0;
}
