// A widgets program: a watch tracer in a window shows and logs a record.
#include <Orbalog/TWatchTracing.h>

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget form;
    auto *watch = new Orbalog::TWatchTracing(&form);
    watch->FileName = QString::fromLocal8Bit(argv[1]);
    watch->SetWatchLevel(2);
    form.show();
    watch->StartTrace();
    watch->SetTraceLevel(2);
    watch->Trace(2, "watched record %d", 7);
    const bool shown = watch->Lines().Count() > 0
                       && watch->Lines().Strings(watch->Lines().Count() - 1).ends_with("watched record 7");
    watch->StopTrace();
    return shown ? 0 : 3;
}
