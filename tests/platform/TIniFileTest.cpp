/*
 * Tests TIniFile, the settings file reader and writer. It checks round trips of strings, flags and
 * integers, how integers and flags are parsed, case-blind lookups, and merging new values into a
 * hand-edited file without losing its comments, line ends or odd bytes. It also checks saves that
 * fail or run concurrently. The same binary doubles as a helper process: main sends `--helper`
 * arguments to RunHelper before QTest runs, and tests start copies of it with QProcess. Each test
 * gets a fresh temporary folder set as the ini directory in init, so a relative name such as
 * ORBALOG.INI resolves to FPath.
 */
#include <Orbalog/Exception.h>
#include <Orbalog/private/TIniFile.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Orbalog;

namespace {

// Returns a visible marker instead of empty bytes for an absent file, so a missing file never
// compares equal to an expected empty text.
QByteArray ReadFile(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(Data), Data.size());
}

// ---- helper processes: the test binary started again with --helper ----------

// --helper section FILE NAME START_MS: waits for the agreed moment, then saves
// five rounds of keys of its own section, each through a fresh TIniFile.
int SaveSection(const QString &File, const QString &Name, qint64 StartMs)
{
    // Busy-waits until the agreed start time, so that all helpers begin saving at nearly the same
    // moment and their saves overlap.
    while (QDateTime::currentMSecsSinceEpoch() < StartMs)
        ;
    // A fresh TIniFile each round makes every save reread the file, so it has to merge with
    // sections that other processes saved in between. The test later expects Round0 to Round4 in
    // each section.
    for (int round = 0; round < 5; ++round) {
        TIniFile ini(File);
        ini.WriteInteger(Name, QStringLiteral("Round%1").arg(round), round);
        ini.WriteString(Name, QStringLiteral("Process"), QString::number(QCoreApplication::applicationPid()));
        ini.UpdateFile();
    }
    return 0;
}

// --helper limited FILE: saves a value larger than the file size the process
// may write, so that writing the new file fails part way.
int SaveBeyondLimit(const QString &File)
{
    // With SIGXFSZ ignored, exceeding the limit makes the write fail with EFBIG instead of killing
    // the process, so UpdateFile can raise and the helper can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limit are both 100 bytes, while the value alone is 1000 characters, so the
    // new file cannot be written in full.
    const rlimit limit{100, 100};
    // Exit code 2 keeps a setup failure apart from the expected error path, which exits with 3.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    TIniFile ini(File);
    ini.WriteString(QStringLiteral("App"), QStringLiteral("FileName"), QString(1000, u'x'));
    try {
        ini.UpdateFile();
    } catch (const EInOutError &e) {
        // failedWriteKeepsOldFile parses this line: it must start with the errno number and a
        // blank, and it must contain the file name.
        std::printf("%d %s\n", e.ErrorCode(), e.what());
        return 3; // and the destructor tries again, quietly
    }
    return 0;
}

// Args[0] is the program and Args[1] is `--helper`, which main has already checked. A "section"
// run needs six arguments (FILE, NAME, START_MS after the mode); "limited" needs four. Any other
// form exits with 1.
int RunHelper(const QStringList &Args)
{
    if (Args.size() == 6 && Args[2] == u"section")
        return SaveSection(Args[3], Args[4], Args[5].toLongLong());
    if (Args.size() == 4 && Args[2] == u"limited")
        return SaveBeyondLimit(Args[3]);
    return 1;
}

} // namespace

// Qt Test runs init before and cleanup after every private slot, so each test starts with an empty
// folder as the ini directory.
class TIniFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void fileIsReadableText();
    void lookupsIgnoreCase();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void missingFileSectionOrKey();
    void mergeKeepsWhatAPersonWrote();
    void lineBreaksCannotOpenASection();
    void destructorSaves();
    void folderIsCreated();
    void failedUpdateRaises();
    void failedWriteKeepsOldFile();
    void staleReaderKeepsOtherSections();
    void concurrentSavesKeepEverySection();
    void linkAndRealNameShareOneLock();
    void plantedLinkIsNeverWrittenThrough_data();
    void plantedLinkIsNeverWrittenThrough();
    void readOnlyFileIsNotReplaced();
    void leftoverOfAKilledSaveIsRemoved();
    void lockWaitIsBounded();

private:
    // Held by pointer so that init can make a new temporary folder each time and cleanup can
    // delete it together with every file a test left.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void TIniFileTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Must run before any TIniFile is built from a relative name, because those names resolve
    // against this folder.
    SetIniDirectory(FDir->path());
    FPath = FDir->filePath(QStringLiteral("ORBALOG.INI"));
}

void TIniFileTest::cleanup()
{
    // Cleared before the folder is deleted, so the setting of one test never points into a folder
    // that no longer exists.
    SetIniDirectory(QString());
    FDir.reset();
}

void TIniFileTest::roundTrip_data()
{
    // Each row gives the value written and the value expected back; they differ only where
    // surrounding blanks are trimmed.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("plain") << "Trace.log" << "Trace.log";
    QTest::newRow("path with blanks") << "/tmp/my logs/Trace.log" << "/tmp/my logs/Trace.log";
    QTest::newRow("equals sign inside") << "a=b=c" << "a=b=c";
    QTest::newRow("UTF-8") << "Grüße – 日本" << "Grüße – 日本";
    QTest::newRow("surrounding blanks trimmed") << "  x  " << "x";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("semicolon") << ";not a comment" << ";not a comment";
}

void TIniFileTest::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    {
        // A relative name; FileName() shows it resolved into the ini directory.
        TIniFile ini(QStringLiteral("ORBALOG.INI"));
        QCOMPARE(ini.FileName(), FPath);
        ini.WriteString(QStringLiteral("My App"), QStringLiteral("FileName"), value);
        ini.WriteBool(QStringLiteral("My App"), QStringLiteral("AutoReset"), true);
        ini.WriteBool(QStringLiteral("My App"), QStringLiteral("SaveOnError"), false);
        // The smallest int and -1 check that negative numbers survive being written as text.
        ini.WriteInteger(QStringLiteral("My App"), QStringLiteral("MaxSizeTrace"), std::numeric_limits<int>::min());
        ini.WriteInteger(QStringLiteral("My App"), QStringLiteral("TraceLevel"), -1);
        // The object answers its own writes before they are saved.
        QCOMPARE(ini.ReadString(QStringLiteral("My App"), QStringLiteral("FileName"), QStringLiteral("?")), readBack);
        ini.UpdateFile();
    }
    // A second object knows only what the save put in the file.
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadString(QStringLiteral("My App"), QStringLiteral("FileName"), QStringLiteral("?")), readBack);
    QCOMPARE(ini.ReadBool(QStringLiteral("My App"), QStringLiteral("AutoReset"), false), true);
    QCOMPARE(ini.ReadBool(QStringLiteral("My App"), QStringLiteral("SaveOnError"), true), false);
    QCOMPARE(ini.ReadInteger(QStringLiteral("My App"), QStringLiteral("MaxSizeTrace"), 0),
             std::numeric_limits<int>::min());
    QCOMPARE(ini.ReadInteger(QStringLiteral("My App"), QStringLiteral("TraceLevel"), 0), -1);
}

void TIniFileTest::fileIsReadableText()
{
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("App"), QStringLiteral("FileName"), QStringLiteral("Trace.log"));
    ini.WriteBool(QStringLiteral("App"), QStringLiteral("AutoReset"), true);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 5);
    // An empty section title.
    ini.WriteInteger(QStringLiteral(""), QStringLiteral("TraceLevel"), 7); // a title not yet known
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 6);
    ini.UpdateFile();
    // Bools are written as 1. New sections are appended in order of first write, separated by a
    // blank line. The later write of 6 replaces the line holding 5 instead of adding one.
    QCOMPARE(ReadFile(FPath), QByteArray("[App]\nFileName=Trace.log\nAutoReset=1\nTraceLevel=6\n\n[]\nTraceLevel=7\n"));
}

void TIniFileTest::lookupsIgnoreCase()
{
    // The file's own spelling is MyApp/TraceLevel; the reads and writes below use other cases.
    WriteFile(FPath, "[MyApp]\nTraceLevel=3\n");
    {
        TIniFile ini(FPath);
        QCOMPARE(ini.ReadInteger(QStringLiteral("MYAPP"), QStringLiteral("tracelevel"), 0), 3);
        // No UpdateFile here: the destructor at the block's end saves.
        ini.WriteInteger(QStringLiteral("myapp"), QStringLiteral("TRACELEVEL"), 4);
        ini.WriteInteger(QStringLiteral("myAPP"), QStringLiteral("WatchLevel"), 2);
    }
    // One section, the key's own spelling kept, the new key at the section's end.
    QCOMPARE(ReadFile(FPath), QByteArray("[MyApp]\nTraceLevel=4\nWatchLevel=2\n"));
}

void TIniFileTest::readInteger_data()
{
    // Decimal, with optional blanks and sign, or hex with a `$` or `0x` prefix. Hex is read as a
    // 32-bit pattern, so `$FFFFFFFF` gives -1. Overflow, leftover text, an empty value or a signed
    // hex number yield the default of -99.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("blanks around") << QByteArray("  -17  ") << -17;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("0x hex") << QByteArray("0X10") << 16;
    QTest::newRow("hex wraps to negative") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("too large: default") << QByteArray("2147483648") << -99;
    QTest::newRow("hex too long: default") << QByteArray("$100000000") << -99;
    QTest::newRow("garbage: default") << QByteArray("abc") << -99;
    QTest::newRow("trailing garbage: default") << QByteArray("12abc") << -99;
    QTest::newRow("fraction: default") << QByteArray("1.5") << -99;
    QTest::newRow("empty: default") << QByteArray("") << -99;
    QTest::newRow("bare prefix: default") << QByteArray("$") << -99;
    QTest::newRow("signed hex: default") << QByteArray("$-1") << -99;
    QTest::newRow("flag: default") << QByteArray("true") << -99;
}

void TIniFileTest::readInteger()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    WriteFile(FPath, "[App]\nValue=" + text + "\n");
    QCOMPARE(TIniFile(FPath).ReadInteger(QStringLiteral("App"), QStringLiteral("Value"), -99), expected);
}

void TIniFileTest::readBool_data()
{
    // Nonzero numbers mean true, and the word forms are matched without regard to case. Text that
    // is neither, including an empty value, yields the caller's default, which is why those rows
    // differ between the two columns.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("withTrueDefault");
    QTest::addColumn<bool>("withFalseDefault");
    QTest::newRow("1") << QByteArray("1") << true << true;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("true") << QByteArray("TRUE") << true << true;
    QTest::newRow("false") << QByteArray("False") << false << false;
    QTest::newRow("yes") << QByteArray("yes") << true << true;
    QTest::newRow("no") << QByteArray("No") << false << false;
    QTest::newRow("on") << QByteArray("On") << true << true;
    QTest::newRow("off") << QByteArray("off") << false << false;
    QTest::newRow("other number") << QByteArray("2") << true << true;
    QTest::newRow("hex zero") << QByteArray("$0") << false << false;
    QTest::newRow("garbage") << QByteArray("maybe") << true << false;
    QTest::newRow("empty") << QByteArray("") << true << false;
}

void TIniFileTest::readBool()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, withTrueDefault);
    QFETCH(bool, withFalseDefault);
    // Blanks around the `=` must not stop the key from matching.
    WriteFile(FPath, "[App]\nFlag = " + text + "\n");
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadBool(QStringLiteral("App"), QStringLiteral("Flag"), true), withTrueDefault);
    QCOMPARE(ini.ReadBool(QStringLiteral("App"), QStringLiteral("Flag"), false), withFalseDefault);
}

void TIniFileTest::missingFileSectionOrKey()
{
    {
        // Reading a file that does not exist gives the defaults and creates nothing.
        const TIniFile ini(FPath);
        QCOMPARE(ini.ReadString(QStringLiteral("App"), QStringLiteral("FileName"), QStringLiteral("d")), u"d");
        QCOMPARE(ini.ReadInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 9), 9);
    }
    QVERIFY2(!QFile::exists(FPath), "reading alone created the file");

    // TraceLevel exists before any section and in Other, but not in App. Lookups must not fall
    // through to those lines.
    WriteFile(FPath, "TraceLevel=1\n[Other]\nTraceLevel=2\n[App]\nFileName=x\n");
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 9), 9);
    QCOMPARE(ini.ReadInteger(QStringLiteral("None"), QStringLiteral("TraceLevel"), 9), 9);
    QCOMPARE(ini.ReadInteger(QStringLiteral(""), QStringLiteral("TraceLevel"), 9), 9); // lines before any section
    QCOMPARE(ini.ReadBool(QStringLiteral("App"), QStringLiteral("AutoReset"), true), true);
}

void TIniFileTest::mergeKeepsWhatAPersonWrote()
{
    // A hand-written file with comments, a blank line, a line without `=` and padded keys.
    WriteFile(FPath, "; tracing settings\n"
                     "# edited by hand\n"
                     "\n"
                     "[App]\n"
                     "  FileName = old.log   \n"
                     "; keep this\n"
                     "this line is no key\n"
                     "AutoReset=0\n"
                     "\n"
                     "; about the next section\n"
                     "[Other App]\n"
                     "TraceLevel=3\n");
    {
        TIniFile ini(QStringLiteral("ORBALOG.INI"));
        QCOMPARE(ini.ReadString(QStringLiteral("App"), QStringLiteral("filename"), QString()), u"old.log");
        ini.WriteString(QStringLiteral("App"), QStringLiteral("FileName"), QStringLiteral("new.log"));
        ini.WriteBool(QStringLiteral("App"), QStringLiteral("AlwaysCommit"), true);
        ini.WriteInteger(QStringLiteral("Third"), QStringLiteral("TraceLevel"), 1);
        ini.UpdateFile();
    }
    // FileName changes in place, and its leading blanks and ` = ` stay while the trailing blanks
    // go. AlwaysCommit goes after App's last key, before the blank line and comment that lead into
    // the next section. Third is appended after a blank line.
    QCOMPARE(ReadFile(FPath), QByteArray("; tracing settings\n"
                                         "# edited by hand\n"
                                         "\n"
                                         "[App]\n"
                                         "  FileName = new.log\n"
                                         "; keep this\n"
                                         "this line is no key\n"
                                         "AutoReset=0\n"
                                         "AlwaysCommit=1\n"
                                         "\n"
                                         "; about the next section\n"
                                         "[Other App]\n"
                                         "TraceLevel=3\n"
                                         "\n"
                                         "[Third]\n"
                                         "TraceLevel=1\n"));

    // A file written on another system keeps its line ends, its byte order
    // mark and lines that are no UTF-8.
    WriteFile(FPath, "\xEF\xBB\xBF[App]\r\n; caf\xE9\r\nAutoReset=0\r\n");
    {
        // A byte order mark, CRLF line ends and a Latin-1 `é` byte (0xE9) must all pass through
        // unchanged while AutoReset is edited in place.
        TIniFile ini(FPath);
        QCOMPARE(ini.ReadBool(QStringLiteral("App"), QStringLiteral("AutoReset"), true), false);
        ini.WriteBool(QStringLiteral("App"), QStringLiteral("AutoReset"), true);
    }
    QCOMPARE(ReadFile(FPath), QByteArray("\xEF\xBB\xBF[App]\r\n; caf\xE9\r\nAutoReset=1\r\n"));
}

void TIniFileTest::lineBreaksCannotOpenASection()
{
    {
        TIniFile ini(FPath);
        // The value holds an LF and a CRLF that would start a section Evil if written raw.
        ini.WriteString(QStringLiteral("App"), QStringLiteral("FileName"), QStringLiteral("a\n[Evil]\r\nTraceLevel=0"));
    }
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Evil"), QStringLiteral("TraceLevel"), 5), 5);
    // Each line-break character became a blank, `\n` as one and `\r\n` as two, so the value stays
    // on one line and Evil never becomes a section.
    QCOMPARE(ini.ReadString(QStringLiteral("App"), QStringLiteral("FileName"), QString()), u"a [Evil]  TraceLevel=0");
}

void TIniFileTest::destructorSaves()
{
    {
        // Saved only by the destructor, since UpdateFile is never called.
        TIniFile ini(QStringLiteral("ORBALOG.INI"));
        ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 12);
    }
    QCOMPARE(
        TIniFile(QStringLiteral("ORBALOG.INI")).ReadInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 0),
        12);
}

void TIniFileTest::folderIsCreated()
{
    // None of a, b or c exists yet; the save has to create all three levels.
    const QString folder = FDir->filePath(QStringLiteral("a/b/c"));
    SetIniDirectory(folder);
    {
        TIniFile ini(QStringLiteral("ORBALOG.INI"));
        QCOMPARE(ini.FileName(), folder + QStringLiteral("/ORBALOG.INI"));
        ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
        ini.UpdateFile();
    }
    QCOMPARE(ReadFile(folder + QStringLiteral("/ORBALOG.INI")), QByteArray("[App]\nTraceLevel=3\n"));
}

void TIniFileTest::failedUpdateRaises()
{
    // A folder below a regular file can never be made, not even by root.
    const QString plain = FDir->filePath(QStringLiteral("file.txt"));
    WriteFile(plain, "keep me\n");
    // This path lies below a regular file, so creating the folder fails with ENOTDIR.
    const QString name = plain + QStringLiteral("/sub/ORBALOG.INI");
    TIniFile ini(name);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
    try {
        ini.UpdateFile();
        QFAIL("no error raised");
    } catch (const EInOutError &e) {
        QCOMPARE(e.ErrorCode(), ENOTDIR);
        QVERIFY2(QString::fromStdString(e.Message()).contains(name), e.what());
    }
    // The failed save leaves the regular file in its way untouched.
    QCOMPARE(ReadFile(plain), QByteArray("keep me\n"));
}

void TIniFileTest::failedWriteKeepsOldFile()
{
    const QByteArray old = "[App]\nFileName=old.log\n";
    WriteFile(FPath, old);
    // Run in a child because the file size limit applies to the whole process, and it would also
    // hit this test runner.
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--helper"), QStringLiteral("limited"), FPath});
    QVERIFY(helper.waitForFinished(30000));
    const QByteArray report = helper.readAllStandardOutput();
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // Exit code 3 means UpdateFile raised EInOutError in the helper.
    QCOMPARE(helper.exitCode(), 3);
    QVERIFY2(report.startsWith(QByteArray::number(EFBIG) + ' '), report.constData());
    QVERIFY2(report.contains(FPath.toUtf8()), report.constData());
    // The old contents survive a new file that could not be written in full.
    QCOMPARE(ReadFile(FPath), old);
    // No half-written temporary file is left behind; only the lock file is new.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("ORBALOG.INI"), QStringLiteral("ORBALOG.INI.lock")}));
}

// Two objects read the same file before either saves: the save of the second
// must not bring back the file as it was before the first.
void TIniFileTest::staleReaderKeepsOtherSections()
{
    // Both objects are built, and so have read the file, before either writes.
    TIniFile first(FPath);
    TIniFile second(FPath);
    first.WriteInteger(QStringLiteral("First"), QStringLiteral("TraceLevel"), 1);
    second.WriteInteger(QStringLiteral("Second"), QStringLiteral("TraceLevel"), 2);
    first.UpdateFile();
    // The second save must merge with what the first saved, not write back its older copy and lose
    // the First section.
    second.UpdateFile();
    const TIniFile after(FPath);
    QCOMPARE(after.ReadInteger(QStringLiteral("First"), QStringLiteral("TraceLevel"), 0), 1);
    QCOMPARE(after.ReadInteger(QStringLiteral("Second"), QStringLiteral("TraceLevel"), 0), 2);
}

void TIniFileTest::concurrentSavesKeepEverySection()
{
    // Twelve processes, with the start two seconds ahead so all are launched before any of them
    // saves.
    constexpr int Processes = 12;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < Processes; ++i) {
        helpers.push_back(std::make_unique<QProcess>());
        helpers.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--helper"), QStringLiteral("section"), FPath,
                               QStringLiteral("App%1").arg(i), QString::number(start)});
    }
    for (auto &helper : helpers) {
        QVERIFY(helper->waitForFinished(60000));
        QCOMPARE(helper->exitCode(), 0);
    }
    const QByteArray text = ReadFile(FPath);
    // The first section begins the file without a newline in front, so twelve sections show eleven
    // occurrences of `\n[`.
    QCOMPARE(text.count("\n["), qsizetype(Processes - 1)); // every section once
    const TIniFile ini(FPath);
    // All twelve sections times five rounds, that is 60 keys, must read back with their round
    // number.
    for (int i = 0; i < Processes; ++i)
        for (int round = 0; round < 5; ++round)
            QVERIFY2(ini.ReadInteger(QStringLiteral("App%1").arg(i), QStringLiteral("Round%1").arg(round), -1) == round,
                     qPrintable(QStringLiteral("App%1 lost Round%2").arg(i).arg(round)));
}

// Half the processes reach the file through a symbolic link, half by its
// own name: they must still take turns.
void TIniFileTest::linkAndRealNameShareOneLock()
{
    constexpr int Processes = 12;
    const QString link = FDir->filePath(QStringLiteral("linked.ini"));
    WriteFile(FPath, "[Start]\nKey=1\n");
    // The link sits beside the real file and leads to it.
    QVERIFY(QFile::link(FPath, link));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < Processes; ++i) {
        helpers.push_back(std::make_unique<QProcess>());
        helpers.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--helper"), QStringLiteral("section"), i % 2 ? link : FPath,
                               QStringLiteral("App%1").arg(i), QString::number(start)});
    }
    for (auto &helper : helpers) {
        QVERIFY(helper->waitForFinished(60000));
        QCOMPARE(helper->exitCode(), 0);
    }
    // After 60 saves through either name, the link is still a link and was not replaced by a
    // regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    const TIniFile ini(FPath);
    for (int i = 0; i < Processes; ++i)
        for (int round = 0; round < 5; ++round)
            QVERIFY2(ini.ReadInteger(QStringLiteral("App%1").arg(i), QStringLiteral("Round%1").arg(round), -1) == round,
                     qPrintable(QStringLiteral("App%1 lost Round%2").arg(i).arg(round)));
    // The section written before the helpers ran also survived.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Start"), QStringLiteral("Key"), 0), 1);
}

void TIniFileTest::plantedLinkIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("name"); // where another user plants the link
    QTest::newRow("settings file") << QStringLiteral("ORBALOG.INI");
    QTest::newRow("its lock") << QStringLiteral("ORBALOG.INI.lock");
}

// A link another user made under the settings file's name, or its lock's, is
// not followed: the save is refused, naming why, and the file it leads to
// is neither written nor created.
void TIniFileTest::plantedLinkIsNeverWrittenThrough()
{
    QFETCH(QString, name);
    const QString victim = FDir->filePath(QStringLiteral("victim"));
    // The link is placed under the row's name and leads to victim.
    const QByteArray link = QFile::encodeName(FDir->filePath(name));
    // In the lock case, victim must never be created, so the settings file is made instead. In the
    // other case, victim's contents must stay as they are.
    if (name.endsWith(QStringLiteral(".lock")))
        WriteFile(FPath, "[App]\nTraceLevel=1\n");
    else
        WriteFile(victim, "precious\n");
    // lchown hands the link to user and group 65534, which only root may do; without it the test
    // cannot stage a link of another user.
    if (::symlink(QFile::encodeName(victim).constData(), link.constData()) != 0
        || ::lchown(link.constData(), 65534, 65534) != 0)
        QSKIP("making a link of another user needs root");
    TIniFile ini(FPath);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
    try {
        ini.UpdateFile();
        QFAIL("saved through a planted link");
    } catch (const EInOutError &e) {
        // The refusal is reported as ELOOP and names the settings file.
        QCOMPARE(e.ErrorCode(), ELOOP);
        QVERIFY2(QString::fromStdString(e.Message()).contains(FPath), e.what());
    }
    if (name.endsWith(QStringLiteral(".lock")))
        QVERIFY(!QFileInfo::exists(victim));
    else
        QCOMPARE(ReadFile(victim), QByteArray("precious\n"));
    // The planted link itself is left where it was.
    QVERIFY(QFileInfo(QFile::decodeName(link)).isSymLink());
}

void TIniFileTest::readOnlyFileIsNotReplaced()
{
    const QByteArray old = "[App]\nTraceLevel=1\n";
    WriteFile(FPath, old);
    // Read-only for everyone.
    QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TIniFile ini(FPath);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
    try {
        ini.UpdateFile();
        QFAIL("no error raised");
    } catch (const EInOutError &e) {
        // The save is refused with EACCES, and the message names the file and says it is
        // read-only.
        QCOMPARE(e.ErrorCode(), EACCES);
        QVERIFY2(QString::fromStdString(e.Message()).contains(FPath), e.what());
        QVERIFY2(QString::fromStdString(e.Message()).contains(QStringLiteral("read-only")), e.what());
    }
    QCOMPARE(ReadFile(FPath), old);
    // The refusal also leaves the permissions as they were, without adding write access.
    QVERIFY(!(QFileInfo(FPath).permissions() & QFile::WriteOwner));
}

void TIniFileTest::leftoverOfAKilledSaveIsRemoved()
{
    // What a save killed between writing its new file and the rename leaves.
    const QString leftover = FPath + QStringLiteral(".saving-Ab3dE9");
    WriteFile(leftover, "[App]\nTraceLevel=");
    const QString unrelated = FPath + QStringLiteral(".backup");
    WriteFile(unrelated, "kept");
    TIniFile ini(FPath);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
    ini.UpdateFile();
    // A successful save removes the leftover.
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(ReadFile(unrelated), QByteArray("kept"));
    QCOMPARE(ReadFile(FPath), QByteArray("[App]\nTraceLevel=3\n"));
}

void TIniFileTest::lockWaitIsBounded()
{
    // Another holder of the lock that never lets go (an open file description
    // of its own, as another process would have).
    const int holder = ::open(QFile::encodeName(FPath + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0666);
    QVERIFY(holder >= 0);
    // Nobody else holds the lock yet, so this blocking call succeeds at once.
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    TIniFile ini(FPath);
    ini.WriteInteger(QStringLiteral("App"), QStringLiteral("TraceLevel"), 3);
    QElapsedTimer waited;
    waited.start();
    try {
        ini.UpdateFile();
        QFAIL("no error raised");
    } catch (const EInOutError &e) {
        QVERIFY2(QString::fromStdString(e.Message()).contains(FPath), e.what());
        QVERIFY2(QString::fromStdString(e.Message()).contains(QStringLiteral("locked")), e.what());
    }
    // The save waited at least 2900 ms before giving up, so the wait is bounded but not immediate.
    QVERIFY(waited.elapsed() >= 2900);
    // Giving up on the lock wrote nothing, not even a new file.
    QVERIFY(!QFile::exists(FPath));
    // Once the lock is free, the same object saves.
    ::close(holder);
    // Once the lock is free, the same object saves its pending value.
    ini.UpdateFile();
    QCOMPARE(ReadFile(FPath), QByteArray("[App]\nTraceLevel=3\n"));
}

int main(int argc, char **argv)
{
    // Built first, because arguments(), applicationFilePath() and applicationPid() need it.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Helper runs return here, before QTest, so a child process only saves and never runs the
    // tests.
    if (args.size() > 1 && args[1] == u"--helper")
        return RunHelper(args);
    TIniFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TIniFileTest.moc"
