// Measures the viewer's text layer on two generated 1 GiB logs, a
// syslog-like one (lines of varying length averaging about 200 bytes, a few
// of 64 KiB to 2 MiB, some UTF-8 and Latin-1 bytes) and one in the trace
// format, against the standard tools on the same cached file in the same
// run, everything pinned to one core: the line count and index against
// wc -l; literal search (match case, any case, whole word) against
// rg -F -c with the same options (grep -F -c beside it); the matching-lines
// filter, literal and by regular expression, against rg and grep -E, and by
// regular expression against glogg's search driven through its window (its
// CPU time from Enter until it is idle, see glogg-search.sh); the
// index's memory per line; the matching-lines pane filling over the whole
// file (its time and memory beside rg -c for the same pattern); opening to
// the first painted screen; and how soon a line appended to an open file is
// known to the document and painted by a view that follows the file. The
// files go into the folder given (a temporary one by default) and are
// deleted at the end.
//
//   orbalog-viewer-bench [folder]

#include "../PinToOneCore.h"
#include "BenchTools.h"

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineFilter.h>
#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSearch.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Orbalog;
using Bench::Best;
using Bench::Row;
using Bench::Tool;

namespace {

constexpr qint64 TargetSize = qint64(1) << 30;

struct TRandom
{
    std::uint64_t State = 0x9E3779B97F4A7C15ull;
    std::uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return std::uint32_t(State >> 11);
    }
    int Below(int N) { return int(Next() % std::uint32_t(N)); }
};

bool Flush(QFile &File, QByteArray &Chunk, qint64 &Written, bool Force)
{
    if (Chunk.size() < (8 << 20) && !Force)
        return true;
    const qint64 n = File.write(Chunk);
    Chunk.clear();
    if (n < 0)
        return false;
    Written += n;
    return true;
}

// Syslog-like lines; the last line is the only one with LastNeedle.
bool GenerateSyslog(const QString &Path, const char *LastNeedle)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    static const char *const hosts[] = {"alpha", "bravo", "charlie", "delta"};
    static const char *const daemons[] = {"sshd", "CRON", "kernel", "systemd", "postfix/smtpd", "dbus-daemon"};
    static const char *const words[]
        = {"session",    "opened",  "closed",   "for",      "user",    "root",     "from",     "port",
           "connection", "timeout", "error",    "warning",  "failed",  "accepted", "password", "publickey",
           "disk",       "full",    "mounted",  "device",   "network", "link",     "up",       "down",
           "restarting", "job",     "finished", "Köthe",    "café",    "naïve",    "Zürich",   "Ελλάδα",
           "東京",       "caf\xE9", "na\xEFve", "\xC4rger", "id=4711", "pid=42",   "uid=0",    "status=0/SUCCESS",
           "--",         "->",      "[OK]",     "(null)"};
    TRandom random;
    QByteArray chunk;
    chunk.reserve(9 << 20);
    qint64 written = 0;
    int line = 0;
    char head[96];
    while (written + chunk.size() < TargetSize - (3 << 20)) {
        const int second = line / 40;
        const int n = std::snprintf(head, sizeof head, "Mar %2d %02d:%02d:%02d %s %s[%d]: ", 1 + second / 86400 % 28,
                                    second / 3600 % 24, second / 60 % 60, second % 60, hosts[random.Below(4)],
                                    daemons[random.Below(6)], 1000 + random.Below(30000));
        chunk.append(head, n);
        // Mostly 5 to 40 words; now and then a line of 64 KiB to 2 MiB.
        const bool huge = line % 200003 == 99999;
        const int count = huge ? 10000 + random.Below(300000) : 5 + random.Below(36);
        for (int w = 0; w < count; ++w) {
            chunk.append(words[random.Below(int(std::size(words)))]);
            chunk.append(' ');
        }
        chunk.append('\n');
        ++line;
        if (!Flush(file, chunk, written, false))
            return false;
    }
    chunk.append("Mar 28 23:59:59 alpha systemd[1]: ");
    chunk.append(LastNeedle);
    chunk.append('\n');
    return Flush(file, chunk, written, true);
}

// Trace-log records as the tracer writes them; the last record alone holds
// LastNeedle.
bool GenerateTrace(const QString &Path, const char *LastNeedle)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    static const char *const messages[]
        = {"Request %d handled by worker %d", "Opening data.db for session %d (%d)",
           "Cannot open data.db: error %d at step %d", "Query took %d ms, %d rows returned"};
    QByteArray chunk;
    chunk.reserve(9 << 20);
    qint64 written = 0;
    int record = 0, second = 0;
    char line[160];
    while (written + chunk.size() < TargetSize - 200) {
        if (record % 7 == 0) {
            const int n = std::snprintf(line, sizeof line, "------  03/07/2024 %02d:%02d:%02d ------\r\n",
                                        (second / 3600) % 24, (second / 60) % 60, second % 60);
            chunk.append(line, n);
            ++second;
        }
        const int m = std::snprintf(line, sizeof line, "%6d  ", record);
        const int k
            = std::snprintf(line + m, sizeof line - std::size_t(m), messages[record % 4], record * 7, record % 13);
        chunk.append(line, m + k);
        chunk.append("\r\n");
        ++record;
        if (!Flush(file, chunk, written, false))
            return false;
    }
    chunk.append(QByteArray::number(record).rightJustified(6, ' ') + "  " + LastNeedle + "\r\n");
    return Flush(file, chunk, written, true);
}

struct TCase
{
    const char *Name;
    QString Path;
    const char *LastNeedle;
    const char *Common; // a literal on many lines
    const char *Word; // a whole word on many lines
    const char *Expression;
    const char *ExpressionWithoutText;
};

// The process's resident memory, in bytes.
qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The matching-lines pane over the counted document, match case: from Enter
// to its last row, and what its rows cost, beside rg -F -c for the same
// literal. The resident memory may hardly grow, as the earlier passes have
// left freed memory behind.
void MeasurePane(TTextDocument &Document, const TCase &Case)
{
    const QString pattern = QString::fromUtf8(Case.Common);
    TMatchingLinesPane pane(Document);
    pane.resize(800, 300);
    pane.show();
    QCoreApplication::processEvents();
    pane.PatternEdit->setText(pattern);
    pane.MatchCaseCheck->setChecked(true); // as rg -F without -i
    QSignalSpy finished(&pane.Model().Filter(), &TLineFilter::Finished);
    const qint64 before = ResidentBytes();
    QElapsedTimer timer;
    timer.start();
    pane.Start();
    while (finished.isEmpty())
        finished.wait(60000);
    pane.List->viewport()->repaint();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 grown = ResidentBytes() - before;
    const int rows = pane.Model().rowCount();
    const Bench::TToolRun rg
        = Tool(QStringLiteral("rg"), {QStringLiteral("-F"), QStringLiteral("-c"), pattern, Case.Path}, 1);
    std::printf("  pane \"%s\": %d rows, rg -F -c %lld; rows keep %zu bytes (%.2f per row), resident memory grew "
                "%.1f MiB\n",
                qPrintable(pattern), rows, rg.Count, pane.Model().Filter().MemoryBytes(),
                rows > 0 ? double(pane.Model().Filter().MemoryBytes()) / rows : 0.0, double(grown) / (1 << 20));
    Row("matching-lines pane filled vs rg -F -c", seconds, rg, "rg", 0);
}

// glogg's search for the two expressions, in one glogg on the file, beside
// the times the filter took for them.
void MeasureGlogg(const TCase &Case, const double (&Ours)[2])
{
    if (!Bench::Have(QStringLiteral("glogg"))) {
        std::printf("glogg is not installed: its rows are skipped\n");
        return;
    }
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(ORBALOG_GLOGG_SCRIPT), Case.Path, QString::fromUtf8(Case.Expression),
                  QString::fromUtf8(Case.ExpressionWithoutText)});
    script.waitForFinished(-1);
    const QList<QByteArray> lines = script.readAllStandardOutput().trimmed().split('\n');
    const char *const names[] = {"expression with text vs glogg (CPU)", "expression without text vs glogg (CPU)"};
    for (int k = 0; k < 2; ++k) {
        const QList<QByteArray> fields = lines.value(k).split(' ');
        bool cpuOk = false, wallOk = false;
        const double cpu = fields.value(0).toDouble(&cpuOk);
        const double wall = fields.value(1).toDouble(&wallOk);
        if (!cpuOk || !wallOk) {
            std::printf("%-44s glogg could not be driven: %s\n", names[k], lines.value(k).constData());
            return;
        }
        std::printf("  glogg: %.3f s CPU, %.3f s from Enter to idle\n", cpu, wall);
        Row(names[k], Ours[k], Bench::TToolRun{cpu, -1}, "glogg", 1.0);
    }
}

void MeasureFile(const TCase &Case)
{
    const QString path = Case.Path;
    const qint64 size = QFileInfo(path).size();
    Tool(QStringLiteral("cat"), {path}, 1); // into the page cache
    std::printf("\n== %s: %lld bytes\n", Case.Name, size);

    TTextDocument document;
    const double count = Best(3, [&] {
        document.Open(path);
        document.CountLines();
    });
    const Bench::TToolRun wc = Tool(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    const qint64 lines = document.Lines();
    std::printf("lines: ours %lld, wc -l %lld (wc counts LF only; a last line without LF is ours alone)\n", lines,
                wc.Count);
    Row("line count + index vs wc -l", count, wc, "wc -l", 1.0);
    std::printf("index memory: %zu bytes, %.3f bytes per line (target <= 1)\n", document.IndexMemory(),
                double(document.IndexMemory()) / double(lines));

    // Find over the whole file for text only the last line holds.
    TFileReader reader;
    reader.Open(path);
    struct
    {
        const char *Name;
        bool MatchCase, WholeWord;
        QStringList Flags;
    } finds[] = {
        {"find last line, match case vs rg -F -c", true, false, {"-F", "-c"}},
        {"find last line, any case vs rg -F -i -c", false, false, {"-F", "-i", "-c"}},
        {"find last line, whole word vs rg -F -w -c", true, true, {"-F", "-w", "-c"}},
    };
    for (const auto &find : finds) {
        TTextSearch search(Case.LastNeedle, find.MatchCase, find.WholeWord);
        qint64 hit = -1;
        const double ours = Best(3, [&] { hit = search.FindForward(reader, 0, size); });
        if (hit < size - 200)
            std::printf("  unexpected hit at %lld\n", hit);
        const QStringList arguments = find.Flags + QStringList{QString::fromUtf8(Case.LastNeedle), path};
        Row(find.Name, ours, Tool(QStringLiteral("rg"), arguments), "rg", 1.0);
        Row("  the same vs grep", ours, Tool(QStringLiteral("grep"), arguments), "grep", 0);
    }

    // Matching lines: literal, then regular expressions.
    struct
    {
        const char *Name;
        TFilterOptions Options;
        QStringList RgFlags;
        double Target;
    } filters[] = {
        {"matching lines, match case vs rg -F -c",
         {QString::fromUtf8(Case.Common), true, false, false},
         {"-F", "-c"},
         1.0},
        {"matching lines, any case vs rg -F -i -c",
         {QString::fromUtf8(Case.Common).toUpper(), false, false, false},
         {"-F", "-i", "-c"},
         1.0},
        {"matching lines, whole word vs rg -F -w -c",
         {QString::fromUtf8(Case.Word), true, true, false},
         {"-F", "-w", "-c"},
         1.0},
        {"expression with text vs rg -c", {QString::fromUtf8(Case.Expression), true, false, true}, {"-c"}, 0},
        {"expression without text vs rg -c",
         {QString::fromUtf8(Case.ExpressionWithoutText), true, false, true},
         {"-c"},
         0},
    };
    double expressionSeconds[2] = {-1, -1};
    int expressionRow = 0;
    for (const auto &filter : filters) {
        long long ours = 0;
        const int runs = filter.Options.RegularExpression ? 1 : 3;
        const double seconds = Best(runs, [&] { ours = Bench::FilterCount(document, filter.Options); });
        const QStringList arguments = filter.RgFlags + QStringList{filter.Options.Pattern, path};
        const Bench::TToolRun rg = Tool(QStringLiteral("rg"), arguments, runs);
        std::printf("  pattern \"%s\": %lld lines, rg %lld\n", qPrintable(filter.Options.Pattern), ours, rg.Count);
        Row(filter.Name, seconds, rg, "rg", filter.Target);
        if (filter.Options.RegularExpression) {
            expressionSeconds[expressionRow++] = seconds;
            const Bench::TToolRun grep = Tool(
                QStringLiteral("grep"), {QStringLiteral("-E"), QStringLiteral("-c"), filter.Options.Pattern, path}, 1);
            std::printf("  grep -E -c: %lld lines\n", grep.Count);
            Row("  the same vs grep -E -c", seconds, grep, "grep", 0);
        }
    }
    MeasureGlogg(Case, expressionSeconds);
    MeasurePane(document, Case);
    document.Close();
}

void MeasureScreenAndFollow(const QString &Path, const QString &Folder)
{
    std::printf("\n== the view and a live file\n");
    TTextFileViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    QCoreApplication::processEvents();
    double open = 1e30;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        viewer.SetFileName(Path);
        viewer.SetIsOpen(true);
        viewer.viewport()->repaint();
        open = std::min(open, double(timer.nsecsElapsed()) / 1e6);
        viewer.SetFileName(QString());
    }
    std::printf("open to first painted screen: %.2f ms (target < 50 ms) %s\n", open, open < 50 ? "met" : "MISSED");

    // A line appended to an open file: how long until the document has it.
    const QString live = Folder + QStringLiteral("/live.log");
    {
        QFile file(live);
        file.open(QIODevice::WriteOnly);
        file.write("     0  start\r\n");
    }
    TTextDocument document;
    QSignalSpy grown(&document, &TTextDocument::Grown);
    document.Open(live);
    document.CountLines();
    QCoreApplication::processEvents();
    std::vector<double> delays;
    QFile writer(live);
    writer.open(QIODevice::Append | QIODevice::Unbuffered);
    for (int i = 1; i <= 20; ++i) {
        const int before = int(grown.count());
        QElapsedTimer timer;
        timer.start();
        writer.write(QByteArray::number(i).rightJustified(6, ' ') + "  appended record\r\n");
        while (grown.count() == before && timer.elapsed() < 5000)
            grown.wait(5);
        delays.push_back(double(timer.nsecsElapsed()) / 1e6);
        QTest::qWait(30);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("appended line known: median %.1f ms, slowest %.1f ms of 20 (target <= 250 ms) %s; lines now %lld\n",
                delays[delays.size() / 2], delays.back(), delays.back() <= 250 ? "met" : "MISSED",
                qlonglong(document.Lines()));
    document.Close();
    QFile::remove(live);
}

// A log compressed with gzip: the first screen of the view, and the whole
// file unpacked and counted, against `zcat FILE | wc -l` on the same file.
void MeasureGzip(const QString &Path, const QString &Folder)
{
    std::printf("\n== a log compressed with gzip\n");
    const QString packed = Folder + QStringLiteral("/trace.log.gz");
    QProcess gzip;
    gzip.setStandardOutputFile(packed);
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), Path});
    if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0) {
        std::printf("gzip is not installed or failed: skipped\n");
        return;
    }
    double first = 1e30;
    long long lines = -1;
    const double whole = Bench::Best(3, [&] {
        TTextFileViewer viewer;
        viewer.resize(800, 600);
        viewer.show();
        QSignalSpy settled(&viewer, &TTextFileViewer::LineCountSettled);
        QElapsedTimer timer;
        timer.start();
        viewer.SetFileName(packed);
        viewer.SetIsOpen(true);
        while (viewer.LineCount64() < 40 && settled.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        viewer.viewport()->repaint();
        first = std::min(first, double(timer.nsecsElapsed()) / 1e6);
        while (settled.isEmpty())
            settled.wait(60000);
        lines = settled.at(0).at(0).toLongLong();
    });
    std::printf("first painted screen: %.1f ms (target <= 100 ms) %s\n", first, first <= 100 ? "met" : "MISSED");
    const Bench::TToolRun peer
        = Bench::Tool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zcat '%1' | wc -l").arg(packed)});
    Bench::Row("unpacked and counted", whole, peer, "zcat|wc", 1.2);
    std::printf("lines: ours %lld, wc %lld (wc counts line ends only)\n", lines, peer.Count);
    QFile::remove(packed);
}

// A view following a live file: from the write of a line to the first paint
// of the view after the line is in it.
void MeasureFollowedPaint(const QString &Folder)
{
    const QString live = Folder + QStringLiteral("/followed.log");
    {
        QFile file(live);
        file.open(QIODevice::WriteOnly);
        file.write("     0  start\r\n");
    }
    TTextFileViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    viewer.SetFileName(live);
    viewer.SetIsOpen(true);
    viewer.CountLines();
    viewer.SetFollowing(true);
    QCoreApplication::processEvents();
    struct TPaintWatch : QObject
    {
        TTextFileViewer *Viewer = nullptr;
        qint64 Waited = 0;
        bool Painted = false;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint && Viewer->LineCount64() > Waited && Viewer->CaretLine() >= Waited)
                Painted = true;
            return false;
        }
    } watch;
    watch.Viewer = &viewer;
    viewer.viewport()->installEventFilter(&watch);
    std::vector<double> delays;
    QFile writer(live);
    writer.open(QIODevice::Append | QIODevice::Unbuffered);
    for (int i = 1; i <= 20; ++i) {
        watch.Waited = i; // the new line's number, from 0
        watch.Painted = false;
        QElapsedTimer timer;
        timer.start();
        writer.write(QByteArray::number(i).rightJustified(6, ' ') + "  appended record\r\n");
        while (!watch.Painted && timer.elapsed() < 5000)
            QTest::qWait(1);
        delays.push_back(double(timer.nsecsElapsed()) / 1e6);
        QTest::qWait(30);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("appended line painted by a following view: median %.1f ms, slowest %.1f ms of 20 (target <= 250 ms) "
                "%s\n",
                delays[delays.size() / 2], delays.back(), delays.back() <= 250 ? "met" : "MISSED");
    viewer.SetIsOpen(false);
    QFile::remove(live);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PinToOneCore(); // threads and tools started from here stay on it too
    QApplication application(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/viewer-bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/viewer-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return 1;
    }
    for (const char *tool : {"wc", "grep", "rg"})
        if (!Bench::Have(QString::fromLatin1(tool)))
            std::printf("%s is not installed: its rows are skipped\n", tool);
    const TCase syslog{
        "syslog-like log",   dir.filePath(QStringLiteral("syslog.log")), "Shutdown complete", "session opened", "root",
        "uid=[0-9]+ failed", "^Mar  ?[0-9]+ [0-9:]+ (alpha|bravo) sshd"};
    const TCase trace{"trace-format log",
                      dir.filePath(QStringLiteral("trace.log")),
                      "Shutdown complete",
                      "Cannot open data.db",
                      "rows",
                      "error [0-9]+ at step 1[0-2]",
                      "^ *[0-9]+7  [A-Z]"};
    std::printf("Generating %s and %s ...\n", qPrintable(syslog.Path), qPrintable(trace.Path));
    // "gzip" after the folder: only the compressed log's rows.
    const bool gzipOnly = argc > 2 && qstrcmp(argv[2], "gzip") == 0;
    if ((!gzipOnly && !GenerateSyslog(syslog.Path, syslog.LastNeedle))
        || !GenerateTrace(trace.Path, trace.LastNeedle)) {
        std::fprintf(stderr, "cannot write the files (free space?)\n");
        return 1;
    }
    if (!gzipOnly) {
        MeasureFile(syslog);
        MeasureFile(trace);
        MeasureScreenAndFollow(trace.Path, dir.path());
        MeasureFollowedPaint(dir.path());
    }
    MeasureGzip(trace.Path, dir.path());
    QFile::remove(syslog.Path);
    QFile::remove(trace.Path);
    return 0;
}
