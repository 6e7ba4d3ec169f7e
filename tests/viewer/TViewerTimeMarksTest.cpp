// When a viewer's lines were written and going to a time, on a small log
// with a few separators and a backtrace block whose lines keep their own
// times; the real control, under the offscreen platform.

#include <TextTestFiles.h>

#include <Orbalog/DateTime.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TraceFormat.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace Orbalog;

namespace {

QDateTime At(int Hour, int Minute, int Second)
{
    return QDateTime(QDate(2026, 3, 5), QTime(Hour, Minute, Second));
}

// The moment as the tracer writes it (the default date and time settings,
// which the viewer reads back by).
std::string Stamp(const QDateTime &Moment)
{
    const QDate day = Moment.date();
    const QTime time = Moment.time();
    return DateTimeToStr(
        EncodeDateTime(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second(), 0));
}

QByteArray Separator(const QDateTime &Moment)
{
    std::string line;
    TraceFormat::Separator(line, TraceFormat::LogSeparatorPrefix, Stamp(Moment));
    return QByteArray::fromStdString(line) + "\r\n";
}

QByteArray Record(int Number, const char *Message)
{
    std::string line;
    TraceFormat::RecordLine(line, Number, Message);
    return QByteArray::fromStdString(line) + "\r\n";
}

// Line 0 comes before any separator; lines 6 to 8 are a backtrace block
// whose kept line was written before the separator above it.
QByteArray Log()
{
    std::string begin, kept;
    TraceFormat::BacktraceBegin(begin, 1);
    TraceFormat::BacktraceLine(kept, Stamp(At(9, 59, 30)), "kept before the error");
    return "a heading line\r\n" // 0
           + Separator(At(10, 0, 0)) // 1
           + Record(1, "first") + Record(2, "second") // 2, 3
           + Separator(At(10, 5, 0)) // 4
           + Record(3, "third") // 5
           + QByteArray::fromStdString(begin) + "\r\n" // 6
           + QByteArray::fromStdString(kept) + "\r\n" // 7
           + QByteArray(TraceFormat::BacktraceEndLine.data(), qsizetype(TraceFormat::BacktraceEndLine.size()))
           + "\r\n" // 8
           + Record(4, "the error") // 9
           + Separator(At(11, 0, 0)) // 10
           + Record(5, "last").chopped(2); // 11, without a line end
}

} // namespace

class TViewerTimeMarksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lineTime_data();
    void lineTime();
    void goToTime_data();
    void goToTime();
    void timesFollowArrivingLines();

private:
    // Opens Bytes and waits until the times are indexed.
    void Open(const QByteArray &Bytes);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TTextFileViewer> FViewer;
    QString FPath;
};

void TViewerTimeMarksTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FPath = FDir->filePath(QStringLiteral("trace.log"));
    FViewer = std::make_unique<TTextFileViewer>();
    FViewer->resize(420, 240);
    FViewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(FViewer.get()));
}

void TViewerTimeMarksTest::cleanup()
{
    FViewer.reset();
    FDir.reset();
}

void TViewerTimeMarksTest::Open(const QByteArray &Bytes)
{
    WriteFile(FPath, Bytes);
    QSignalSpy settled(FViewer.get(), &TTextFileViewer::TimesSettled);
    FViewer->SetFileName(FPath);
    FViewer->SetIsOpen(true);
    QVERIFY(settled.count() > 0 || settled.wait(5000));
}

void TViewerTimeMarksTest::lineTime_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("above the first separator") << qint64(0) << QDateTime();
    QTest::newRow("a separator") << qint64(1) << At(10, 0, 0);
    QTest::newRow("a record under it") << qint64(3) << At(10, 0, 0);
    QTest::newRow("the next separator's record") << qint64(5) << At(10, 5, 0);
    QTest::newRow("a backtrace line: its own") << qint64(7) << At(9, 59, 30);
    QTest::newRow("the block's end line") << qint64(8) << At(10, 5, 0);
    QTest::newRow("after the block") << qint64(9) << At(10, 5, 0);
    QTest::newRow("the unfinished last line") << qint64(11) << At(11, 0, 0);
    QTest::newRow("past the end") << qint64(12) << QDateTime();
    QTest::newRow("negative") << qint64(-1) << QDateTime();
}

void TViewerTimeMarksTest::lineTime()
{
    QFETCH(qint64, line);
    QFETCH(QDateTime, time);
    Open(Log());
    QCOMPARE(FViewer->LineCount(), 12);
    QCOMPARE(FViewer->LineTime(line), time);
}

void TViewerTimeMarksTest::goToTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<qint64>("line");
    QTest::newRow("before every record") << At(8, 0, 0) << qint64(1);
    QTest::newRow("the first separator's") << At(10, 0, 0) << qint64(1);
    QTest::newRow("between the first two") << At(10, 0, 1) << qint64(4);
    QTest::newRow("the second separator's") << At(10, 5, 0) << qint64(4);
    QTest::newRow("between the last two") << At(10, 30, 0) << qint64(10);
    QTest::newRow("the last separator's") << At(11, 0, 0) << qint64(10);
    QTest::newRow("after every record") << At(11, 0, 1) << qint64(-1);
    QTest::newRow("no time") << QDateTime() << qint64(-1);
}

void TViewerTimeMarksTest::goToTime()
{
    QFETCH(QDateTime, time);
    QFETCH(qint64, line);
    Open(Log());
    FViewer->SetCaretActualPos(3, 2);
    QCOMPARE(FViewer->GoToTime(time), line);
    // A time with no record leaves the caret where it was.
    QCOMPARE(FViewer->CaretLine(), line < 0 ? 3 : int(line));
    QCOMPARE(FViewer->CaretColumn(), line < 0 ? 2 : 0);
}

void TViewerTimeMarksTest::timesFollowArrivingLines()
{
    Open(Log());
    QCOMPARE(FViewer->GoToTime(At(12, 0, 0)), qint64(-1));
    // The unfinished last line ends, and a later separator arrives.
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("\r\n" + Separator(At(12, 30, 0)) + Record(6, "later"));
    file.close();
    QTRY_VERIFY_WITH_TIMEOUT(FViewer->GoToTime(At(12, 0, 0)) == 12, 5000);
    QCOMPARE(FViewer->LineTime(13), At(12, 30, 0));
    QCOMPARE(FViewer->GoToTime(At(11, 0, 0)), qint64(10));
    QCOMPARE(FViewer->LineTime(11), At(11, 0, 0));
}

QTEST_MAIN(TViewerTimeMarksTest)
#include "TViewerTimeMarksTest.moc"
