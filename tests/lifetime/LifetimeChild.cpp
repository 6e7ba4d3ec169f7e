// One lifetime case per run: `orbalog-lifetime-child CASE` builds a small
// program the way an application does (a component owned by the
// application object, a window, the stack, a function-static, deleteLater)
// and ends it the way applications end; `orbalog-lifetime-child CASE check`
// then looks at the files it left. RunCase.cmake runs both, in a fresh
// folder, and judges the exit code, the run time and what Qt printed.
//
// A case is COMPONENT.OWNER (the matrix) or the name of a special case
// below. A component is one line of Components(): how it is made with an
// owner, what work it is given, and what its files must hold afterwards.

#include <Orbalog/MessageHandler.h>
#include <Orbalog/TFileViewer.h>
#include <Orbalog/TFileViewerHost.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TLineFilterRule.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/TWatchTracingHost.h>
#include <Orbalog/private/TFindDialog.h>
#include <Orbalog/private/TraceFormat.h>
#ifdef ORBALOG_LIFETIME_FORWARD
#include <Orbalog/TTraceForwarder.h>
#endif

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QWidget>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Orbalog;

namespace {

constexpr int Records = 20;
// How long a program lets its event loop run before it quits: long enough
// for the work queued at the start to be under way.
constexpr int RunMs = 100;

int Fail(const char *Why)
{
    std::fprintf(stderr, "lifetime check failed: %s\n", Why);
    return 1;
}

QByteArray ReadFile(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record whose message is Text: at the end of its line, or before the
// message's source place (a Qt message in a debug build).
bool HasRecord(const QByteArray &Log, const QByteArray &Text)
{
    return Log.contains(Text + "\r\n") || Log.contains(Text + "  (");
}

// Every record traced must be in the log, and the log's journal gone with its
// tracer: nothing was left for a next start to recover.
int CheckRecords(const QString &Log, int Count = Records)
{
    if (QFile::exists(TraceFormat::JournalName(Log)))
        return Fail(qPrintable(Log + QStringLiteral(" left its journal behind")));
    const QByteArray text = ReadFile(Log);
    for (int i = 1; i <= Count; ++i)
        if (!HasRecord(text, QByteArray("record ") + QByteArray::number(i)))
            return Fail(qPrintable(Log + QStringLiteral(" lacks record ") + QString::number(i)));
    return 0;
}

template<class Tracer>
void TraceRecords(Tracer &T, int Count = Records)
{
    T.SetTraceLevel(1);
    for (int i = 1; i <= Count; ++i)
        T.Trace(1, "record %d", i);
}

void WriteViewedFile(const QString &Path, int Lines)
{
    QFile file(Path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < Lines; ++i)
        file.write(QByteArray("line ") + QByteArray::number(i) + '\n');
}

// ---- the components ---------------------------------------------------------

struct TComponentKind
{
    const char *Name;
    // Makes the component with its owner (a widget for a widget component)
    // and gives it its work.
    std::function<QObject *(QObject *Owner)> Make;
    // What its files hold once the program has ended.
    std::function<int()> Check = [] { return 0; };
};

QWidget *AsWidget(QObject *Owner)
{
    return qobject_cast<QWidget *>(Owner);
}

#ifdef ORBALOG_LIFETIME_FORWARD
// A tracer and its forwarder with the same owner, the collector away; with
// no owner, the forwarder owns the tracer, so that both go together.
QObject *MakeForwarded(QObject *Owner, const char *Collector)
{
    auto *forwarder = new TTraceForwarder(Owner);
    auto *tracer = new TTracing(Owner ? Owner : forwarder);
    tracer->FileName = QStringLiteral("forwarded.log");
    tracer->StartTrace();
    forwarder->SetTracer(tracer);
    forwarder->SetCollector(QString::fromLatin1(Collector));
    forwarder->SetActive(true);
    TraceRecords(*tracer);
    return forwarder;
}
#endif

const std::vector<TComponentKind> &Components()
{
    static const std::vector<TComponentKind> kinds = {
        {"Tracing",
         [](QObject *Owner) {
             auto *tracer = new TTracing(Owner);
             tracer->FileName = QStringLiteral("tracing.log");
             tracer->StartTrace();
             TraceRecords(*tracer);
             return tracer;
         },
         [] { return CheckRecords(QStringLiteral("tracing.log")); }},
        {"WatchTracing",
         [](QObject *Owner) {
             auto *watch = new TWatchTracing(AsWidget(Owner));
             watch->FileName = QStringLiteral("watch.log");
             watch->StartTrace();
             watch->show();
             TraceRecords(*watch);
             return watch;
         },
         [] { return CheckRecords(QStringLiteral("watch.log")); }},
        {"Orbalog",
         [](QObject *Owner) {
             auto *orbalog = new TOrbalog(Owner);
             orbalog->SetLogFileName(QStringLiteral("orbalog.log"));
             orbalog->StartTrace();
             orbalog->Show();
             TraceRecords(*orbalog);
             return orbalog;
         },
         [] { return CheckRecords(QStringLiteral("orbalog.log")); }},
        {"FileViewer",
         [](QObject *Owner) {
             WriteViewedFile(QStringLiteral("viewed.log"), 1000);
             auto *viewer = new TFileViewer(Owner);
             viewer->Open(QStringLiteral("viewed.log"));
             viewer->Show();
             return viewer;
         }},
        {"MessageHandler",
         [](QObject *Owner) {
             auto *tracer = new TTracing(Owner);
             tracer->FileName = QStringLiteral("messages.log");
             tracer->StartTrace();
             tracer->SetTraceLevel(2);
             InstallMessageHandler(*tracer);
             for (int i = 1; i <= Records; ++i)
                 qInfo("record %d", i);
             return tracer;
         },
         [] { return CheckRecords(QStringLiteral("messages.log")); }},
        // The hosts that hold the components on a compiled form.
        {"TracingHost",
         [](QObject *Owner) {
             auto *host = new TTracingHost(AsWidget(Owner));
             host->Component()->FileName = QStringLiteral("host.log");
             host->Component()->StartTrace();
             TraceRecords(*host->Component());
             return host;
         },
         [] { return CheckRecords(QStringLiteral("host.log")); }},
        {"WatchTracingHost",
         [](QObject *Owner) {
             auto *host = new TWatchTracingHost(AsWidget(Owner));
             host->Component()->FileName = QStringLiteral("watchhost.log");
             host->Component()->StartTrace();
             TraceRecords(*host->Component());
             return host;
         },
         [] { return CheckRecords(QStringLiteral("watchhost.log")); }},
        {"OrbalogHost",
         [](QObject *Owner) {
             auto *host = new TOrbalogHost(AsWidget(Owner));
             host->Component()->SetLogFileName(QStringLiteral("orbalog.log"));
             host->Component()->StartTrace();
             host->Component()->Show();
             TraceRecords(*host->Component());
             return host;
         },
         [] { return CheckRecords(QStringLiteral("orbalog.log")); }},
        {"FileViewerHost",
         [](QObject *Owner) {
             WriteViewedFile(QStringLiteral("viewed.log"), 1000);
             auto *host = new TFileViewerHost(AsWidget(Owner));
             host->Component()->Open(QStringLiteral("viewed.log"));
             host->Component()->Show();
             return host;
         }},
#ifdef ORBALOG_LIFETIME_FORWARD
        // Port 9 (discard): nobody listens there on a test machine.
        {"ForwarderTcp", [](QObject *Owner) { return MakeForwarded(Owner, "tcp://127.0.0.1:9"); },
         [] { return CheckRecords(QStringLiteral("forwarded.log")); }},
        {"ForwarderUdp", [](QObject *Owner) { return MakeForwarded(Owner, "udp://127.0.0.1:9"); },
         [] { return CheckRecords(QStringLiteral("forwarded.log")); }},
        {"ForwarderRelp", [](QObject *Owner) { return MakeForwarded(Owner, "relp://127.0.0.1:9"); },
         [] { return CheckRecords(QStringLiteral("forwarded.log")); }},
#endif
    };
    return kinds;
}

// ---- the owners ---------------------------------------------------------------

using TMake = std::function<QObject *(QObject *)>;

int QuitSoon(QApplication &App)
{
    QTimer::singleShot(RunMs, &App, &QCoreApplication::quit);
    return App.exec();
}

// A function-static that outlives the application object.
std::unique_ptr<QObject> &StaticHolder()
{
    static std::unique_ptr<QObject> held;
    return held;
}

const std::vector<std::pair<const char *, std::function<int(QApplication &, const TMake &)>>> &Owners()
{
    static const std::vector<std::pair<const char *, std::function<int(QApplication &, const TMake &)>>> owners = {
        // new Component(&app), main returns without an event loop.
        {"App", [](QApplication &App, const TMake &Make) { return Make(&App), 0; }},
        // The same, after exec() and quit().
        {"AppExec", [](QApplication &App, const TMake &Make) { return Make(&App), QuitSoon(App); }},
        // A window owns it; the program ends when the user has closed the
        // window and what else was open.
        {"Window",
         [](QApplication &App, const TMake &Make) {
             QWidget window;
             Make(&window);
             window.show();
             QTimer::singleShot(RunMs, &window, [&window] {
                 window.close();
                 QApplication::closeAllWindows();
             });
             return App.exec();
         }},
        // The window that owns it is deleted first; the program goes on.
        {"WindowGone",
         [](QApplication &App, const TMake &Make) {
             auto *window = new QWidget;
             Make(window);
             window->show();
             QTimer::singleShot(RunMs / 2, [window] { delete window; });
             return QuitSoon(App);
         }},
        // On the stack of main, after the application object.
        {"Stack",
         [](QApplication &App, const TMake &Make) {
             const std::unique_ptr<QObject> component(Make(nullptr));
             return QuitSoon(App);
         }},
        // A function-static, destroyed after the application object.
        {"Static",
         [](QApplication &App, const TMake &Make) { return StaticHolder().reset(Make(nullptr)), QuitSoon(App); }},
        // Deleted with deleteLater, the program going on.
        {"DeleteLater",
         [](QApplication &App, const TMake &Make) {
             Make(nullptr)->deleteLater();
             return QuitSoon(App);
         }},
    };
    return owners;
}

// ---- the special cases ------------------------------------------------------------

// Runs a command of the window's on the next turn, as a menu click does.
void ClickSoon(QAction *Action)
{
    QTimer::singleShot(0, Action, &QAction::trigger);
}

// A modal dialog of ours is open when the program quits.
int DialogOpenAtQuit(QApplication &App, const std::function<QAction *(QObject *Owner)> &Open)
{
    QAction *action = Open(&App);
    ClickSoon(action);
    QTimer::singleShot(RunMs * 2, &App, [&App] {
        if (!QApplication::activeModalWidget())
            std::fprintf(stderr, "no modal dialog open at quit\n"), std::exit(3);
        App.quit();
    });
    return App.exec();
}

// The component that owns the window goes while its modal dialog is open.
int DialogOpenComponentGone(QApplication &App, const std::function<QAction *(QObject *Owner)> &Open)
{
    auto *owner = new QObject;
    QAction *action = Open(owner);
    ClickSoon(action);
    QTimer::singleShot(RunMs * 2, &App, [&App, owner] {
        if (!QApplication::activeModalWidget())
            std::fprintf(stderr, "no modal dialog open\n"), std::exit(3);
        delete owner;
        QTimer::singleShot(RunMs, &App, &QCoreApplication::quit);
    });
    return App.exec();
}

QAction *OrbalogCommand(QObject *Owner, QAction *TViewTracing::*Command)
{
    auto *orbalog = new TOrbalog(Owner);
    orbalog->SetLogFileName(QStringLiteral("orbalog.log"));
    orbalog->StartTrace();
    orbalog->Show();
    return ViewTracing->*Command;
}

QAction *ViewerCommand(QObject *Owner, QAction *TKXVViewer::*Command)
{
    WriteViewedFile(QStringLiteral("viewed.log"), 1000);
    auto *viewer = new TFileViewer(Owner);
    viewer->Open(QStringLiteral("viewed.log"));
    viewer->Show();
    return viewer->ViewerForm()->*Command;
}

// The modal dialogs of our windows, each the command that opens it. A case
// DIALOG.AtQuit quits the program while it is open, DIALOG.ComponentGone
// destroys the component that owns its window.
const std::vector<std::pair<const char *, std::function<QAction *(QObject *Owner)>>> &Dialogs()
{
    static const std::vector<std::pair<const char *, std::function<QAction *(QObject * Owner)>>> dialogs = {
        {"Options", [](QObject *O) { return OrbalogCommand(O, &TViewTracing::KXOption); }},
        {"About", [](QObject *O) { return OrbalogCommand(O, &TViewTracing::KXAbout); }},
        {"NewFileName", [](QObject *O) { return OrbalogCommand(O, &TViewTracing::KXNewFileName); }},
        {"ViewerOpen", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVopen); }},
        {"ViewerFont", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVFont); }},
        {"ViewerPrint", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVPrint); }},
        {"ViewerPrintSetup", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVPrintSetup); }},
        {"ViewerGotoLine", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVGotoLine); }},
        {"ViewerAbout", [](QObject *O) { return ViewerCommand(O, &TKXVViewer::KXVAbout); }},
    };
    return dialogs;
}

// The viewer is closed while it searches a large file for a word that is
// not there: no box comes up afterwards, and the program ends.
// Long enough that a search or the count of its lines is still running when
// the window closes.
void WriteLargeFile()
{
    QFile file(QStringLiteral("large.log"));
    file.open(QIODevice::WriteOnly);
    const QByteArray block = QByteArray(1 << 20, 'x').replace(0, 1, "\n");
    for (int i = 0; i < 256; ++i)
        file.write(block);
}

int ViewerClosedMidSearch(QApplication &App)
{
    WriteLargeFile();
    TFileViewer viewer;
    TKXVViewer &window = *viewer.ViewerForm();
    viewer.Show();
    viewer.Open(QStringLiteral("large.log"));
    // Another window of the program stays: the program goes on past the
    // search's end, where a box would have come up.
    QWidget other;
    other.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &App, [&] {
        if (QApplication::activeModalWidget() || window.KXVFindDialog->isVisible())
            std::fprintf(stderr, "a dialog came up after the window closed\n"), std::exit(3);
        if (!window.KXVFileViewer->IsSearching())
            QTimer::singleShot(RunMs, &other, &QWidget::close);
    });
    QTimer::singleShot(0, &window, [&] {
        viewer.ViewerForm()->KXVFind->trigger();
        window.KXVFindDialog->SetFindText(QStringLiteral("absent"));
        window.KXVFindDialogFind();
        if (!window.KXVFileViewer->IsSearching())
            std::fprintf(stderr, "the search ended before the window closed\n"), std::exit(3);
        window.close();
        watch.start(10);
    });
    return App.exec();
}

// The viewer, owned by the application object, is closed while it counts
// the lines of a large file; the program ends with its last window.
int ViewerClosedMidIndexing(QApplication &App)
{
    WriteLargeFile();
    auto *viewer = new TFileViewer(&App);
    viewer->Show();
    viewer->Open(QStringLiteral("large.log"));
    QTimer::singleShot(0, viewer->ViewerForm(), &QWidget::close);
    return App.exec();
}

// The program ends while the viewer's background work runs: the filters'
// pass and the time index over a large file, or the unpacking of a large
// gzip log. With exec() the window closes at once; without it the
// application object takes the viewer down as the program returns.
void WriteLargeGzip()
{
    gzFile out = gzopen("large.log.gz", "wb1");
    const QByteArray block = QByteArray(1 << 20, 'x').replace(0, 1, "\n");
    for (int i = 0; i < 64; ++i)
        gzwrite(out, block.constData(), unsigned(block.size()));
    gzclose(out);
}

int ViewerEndsMidWork(QApplication &App, const QString &File, bool Exec)
{
    auto *viewer = new TFileViewer(&App);
    viewer->Show();
    viewer->Open(File);
    TLineFilterRule keep;
    keep.Text = QStringLiteral("x");
    viewer->ViewerForm()->KXVFileViewer->SetLineFilters({keep});
    if (!Exec)
        return 0;
    QTimer::singleShot(0, viewer->ViewerForm(), &QWidget::close);
    return App.exec();
}

// The thread a tracer belongs to ends first; the tracer goes after it, on
// the main thread, with what that thread traced last.
int TracerThreadGone(QApplication &App)
{
    std::unique_ptr<TTracing> tracer;
    std::thread worker([&tracer] {
        tracer = std::make_unique<TTracing>();
        tracer->FileName = QStringLiteral("threadgone.log");
        tracer->StartTrace();
        TraceRecords(*tracer);
    });
    worker.join();
    QuitSoon(App);
    tracer.reset();
    return 0;
}

// Threads trace into the tracer while the program ends; each record whose
// Trace returned is in the log.
std::atomic<bool> StopThreads{false};
std::atomic<int> ThreadRecords[2];

int ThreadsTracing(QApplication &App)
{
    auto *tracer = new TTracing(&App);
    tracer->FileName = QStringLiteral("threads.log");
    tracer->StartTrace();
    tracer->SetTraceLevel(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([tracer, t] {
            for (int i = 1; !StopThreads; ++i) {
                tracer->Trace(1, "thread %d record %d", t, i);
                ThreadRecords[t] = i;
            }
        });
    QuitSoon(App);
    // main stops them once the loop has ended, the tracer still there.
    StopThreads = true;
    for (std::thread &worker : workers)
        worker.join();
    QFile counts(QStringLiteral("threads.count"));
    counts.open(QIODevice::WriteOnly);
    counts.write(QByteArray::number(ThreadRecords[0]) + ' ' + QByteArray::number(ThreadRecords[1]));
    return 0;
}

int CheckThreadsTracing()
{
    const QList<QByteArray> counts = ReadFile(QStringLiteral("threads.count")).split(' ');
    if (counts.size() != 2)
        return Fail("no record counts");
    const QByteArray log = ReadFile(QStringLiteral("threads.log"));
    for (int t = 0; t < 2; ++t) {
        const QByteArray last = "thread " + QByteArray::number(t) + " record " + counts[t] + "\r\n";
        if (counts[t].toInt() < 1 || !log.contains(last))
            return Fail("a thread's last record is missing");
    }
    return 0;
}

// Qt messages keep arriving from another thread while the tracer that takes
// them goes with the application object; the thread stops after main.
struct TMessenger
{
    std::atomic<bool> Stop{false};
    std::thread Thread;
    ~TMessenger()
    {
        Stop = true;
        if (Thread.joinable())
            Thread.join();
    }
};

void StartMessenger()
{
    static TMessenger messenger;
    messenger.Thread = std::thread([] {
        for (int i = 0; !messenger.Stop; ++i)
            qDebug("message %d", i);
    });
}

int MessagesArriving(QApplication &App)
{
    auto *tracer = new TTracing(&App);
    tracer->FileName = QStringLiteral("messages.log");
    tracer->StartTrace();
    tracer->SetTraceLevel(3);
    InstallMessageHandler(*tracer);
    StartMessenger();
    return QuitSoon(App);
}

// The same into the watch tracer of a window tracer, whose window goes as
// the application object starts to go.
int MessagesArrivingOrbalog(QApplication &App)
{
    auto *orbalog = new TOrbalog(&App);
    orbalog->SetLogFileName(QStringLiteral("messages.log"));
    orbalog->StartTrace();
    orbalog->SetTraceLevel(3);
    InstallMessageHandler(orbalog->WatchTracer());
    StartMessenger();
    return QuitSoon(App);
}

#ifdef ORBALOG_LIFETIME_FORWARD
// A forwarder with records it could not deliver, its collector away, owned
// by the application object with its tracer: the program ends within the
// stop's bound, and the next start sends what was not delivered.
QString ResumedCollector()
{
    return QStringLiteral("tcp://127.0.0.1:") + QString::fromLatin1(ReadFile(QStringLiteral("port")));
}

int ForwarderUndelivered(QApplication &App)
{
    {
        QTcpServer probe; // a port nobody listens on now
        probe.listen(QHostAddress::LocalHost);
        QFile port(QStringLiteral("port"));
        port.open(QIODevice::WriteOnly);
        port.write(QByteArray::number(probe.serverPort()));
    }
    auto *tracer = new TTracing(&App);
    tracer->FileName = QStringLiteral("forwarded.log");
    tracer->StartTrace();
    auto *forwarder = new TTraceForwarder(&App);
    forwarder->SetTracer(tracer);
    forwarder->SetCollector(ResumedCollector());
    forwarder->SetActive(true);
    TraceRecords(*tracer);
    return QuitSoon(App);
}

// The collector is back: the next start sends every record of the first run
// (framed by their length), then the new one.
int CheckForwarderUndelivered()
{
    int argc = 1;
    char name[] = "check";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTcpServer collector;
    if (!collector.listen(QHostAddress::LocalHost, ReadFile(QStringLiteral("port")).toUShort()))
        return Fail("the collector's port is taken");
    QByteArray received;
    QList<QByteArray> texts;
    QObject::connect(&collector, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = collector.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&, peer] {
            received += peer->readAll();
            for (qsizetype space; (space = received.indexOf(' ')) > 0;) {
                const qsizetype length = received.left(space).toLongLong();
                if (received.size() < space + 1 + length)
                    break;
                texts.append(received.mid(space + 1, length));
                received.remove(0, space + 1 + length);
            }
            if (!texts.isEmpty() && texts.back().endsWith("record 21"))
                app.quit();
        });
    });
    TTracing tracer;
    tracer.FileName = QStringLiteral("forwarded.log");
    tracer.RestartTrace();
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(ResumedCollector());
    forwarder.SetActive(true);
    tracer.SetTraceLevel(1);
    tracer.Trace(1, "record %d", Records + 1);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    for (int i = 1; i <= Records + 1; ++i) {
        const QByteArray text = "record " + QByteArray::number(i);
        if (std::count_if(texts.begin(), texts.end(), [&](const QByteArray &T) { return T.endsWith(text); }) != 1)
            return std::fprintf(stderr, "%s sent %d times\n", text.constData(),
                                int(std::count_if(texts.begin(), texts.end(),
                                                  [&](const QByteArray &T) { return T.endsWith(text); }))),
                   1;
    }
    forwarder.SetActive(false);
    tracer.StopTrace();
    return 0;
}
#endif

const std::vector<std::pair<const char *, std::function<int(QApplication &)>>> &Specials()
{
    static const std::vector<std::pair<const char *, std::function<int(QApplication &)>>> specials = {
        // The find dialog is modeless: open when the application goes.
        {"ViewerFindOpen.App",
         [](QApplication &App) {
             ViewerCommand(&App, &TKXVViewer::KXVFind)->trigger();
             return QuitSoon(App);
         }},
        {"ViewerClosedMidSearch", ViewerClosedMidSearch},
        {"ViewerClosedMidIndexing", ViewerClosedMidIndexing},
        {"ViewerEndsMidFilters",
         [](QApplication &A) { return WriteLargeFile(), ViewerEndsMidWork(A, QStringLiteral("large.log"), true); }},
        {"ViewerEndsMidFiltersNoExec",
         [](QApplication &A) { return WriteLargeFile(), ViewerEndsMidWork(A, QStringLiteral("large.log"), false); }},
        {"ViewerEndsMidUnpacking",
         [](QApplication &A) { return WriteLargeGzip(), ViewerEndsMidWork(A, QStringLiteral("large.log.gz"), true); }},
        {"ViewerEndsMidUnpackingNoExec",
         [](QApplication &A) { return WriteLargeGzip(), ViewerEndsMidWork(A, QStringLiteral("large.log.gz"), false); }},
        {"ThreadsTracing", ThreadsTracing},
        {"TracerThreadGone", TracerThreadGone},
        {"MessagesArriving", MessagesArriving},
        {"MessagesArrivingOrbalog", MessagesArrivingOrbalog},
#ifdef ORBALOG_LIFETIME_FORWARD
        {"ForwarderUndelivered", ForwarderUndelivered},
#endif
    };
    return specials;
}

int Run(int argc, char **argv, const QString &Case, bool Check)
{
    const QString component = Case.section(u'.', 0, 0);
    const QString owner = Case.section(u'.', 1);
    for (const TComponentKind &kind : Components()) {
        if (component != QLatin1String(kind.Name))
            continue;
        if (Check)
            return kind.Check();
        for (const auto &[name, run] : Owners()) {
            if (owner == QLatin1String(name)) {
                QApplication app(argc, argv);
                return run(app, kind.Make);
            }
        }
    }
    if (Check) {
        if (Case == QLatin1String("ThreadsTracing"))
            return CheckThreadsTracing();
        if (Case == QLatin1String("TracerThreadGone"))
            return CheckRecords(QStringLiteral("threadgone.log"));
#ifdef ORBALOG_LIFETIME_FORWARD
        if (Case == QLatin1String("ForwarderUndelivered"))
            return CheckForwarderUndelivered();
#endif
        if (Case.startsWith(QLatin1String("MessagesArriving")))
            return HasRecord(ReadFile(QStringLiteral("messages.log")), "Debug: message 1") ? 0
                                                                                           : Fail("no message traced");
        return 0;
    }
    for (const auto &[name, open] : Dialogs()) {
        if (component == QLatin1String(name)
            && (owner == QLatin1String("AtQuit") || owner == QLatin1String("ComponentGone"))) {
            QApplication app(argc, argv);
            return owner == QLatin1String("AtQuit") ? DialogOpenAtQuit(app, open) : DialogOpenComponentGone(app, open);
        }
    }
    for (const auto &[name, run] : Specials()) {
        if (Case == QLatin1String(name)) {
            QApplication app(argc, argv);
            return run(app);
        }
    }
    std::fprintf(stderr, "no lifetime case %s\n", qPrintable(Case));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return std::fprintf(stderr, "usage: %s CASE [check]\n", argv[0]), 2;
    const QString lifetimeCase = QString::fromLocal8Bit(argv[1]);
    const bool check = argc > 2 && QByteArrayView(argv[2]) == "check";
    int count = 1;
    return Run(check ? count : argc, argv, lifetimeCase, check);
}
