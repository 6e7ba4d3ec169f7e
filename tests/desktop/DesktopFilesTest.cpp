// orbalog-viewer's desktop files as the desktop's own tools read them: the
// entry passes desktop-file-validate, the file types are shared-mime-info's
// and recognise files the tracer really wrote (and nothing else), and the
// icons are the product icon the windows show.

#include <TracingFixture.h>

#include <Orbalog/TTracing.h>
#include <Orbalog/private/ProductIcon.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QString DesktopEntry = QStringLiteral(ORBALOG_DESKTOP_DIR "/orbalog-viewer.desktop");
const QString MimeFile = QStringLiteral(ORBALOG_DESKTOP_DIR "/orbalog-viewer.xml");
const QString Icons = QStringLiteral(ORBALOG_DESKTOP_ICONS "/hicolor");

struct TRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRun Run(const QString &Program, const QStringList &Arguments,
         const QProcessEnvironment &Environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(Environment);
    process.start(Program, Arguments);
    TRun result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.ExitCode = process.exitCode();
    result.Out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    result.Err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return result;
}

// The mime types the XML file defines.
QStringList DefinedTypes()
{
    QFile file(MimeFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList types;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("mime-type"))
            types << xml.attributes().value(QLatin1String("type")).toString();
    }
    return xml.hasError() ? QStringList() : types;
}

} // namespace

class DesktopFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void entryValidates();
    void entryOpensBothTypes();
    void iconsAreTheProductIcon_data();
    void iconsAreTheProductIcon();
    void scalableIconIsTheProductIcon();
    void filesRecognised_data();
    void filesRecognised();

private:
    TracingFixture FFixture;
    QTemporaryDir FData; // a shared-mime-info database of the system's types and ours
    QProcessEnvironment FQueryEnvironment;
};

void DesktopFilesTest::initTestCase()
{
    for (const char *tool : {"desktop-file-validate", "xmllint", "update-mime-database", "xdg-mime", "mimetype"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing (scripts/deps.sh installs it)").arg(QLatin1String(tool))));

    // The system's own types compete with ours, as on a desktop: *.log is
    // text/x-log there.
    QVERIFY(FData.isValid());
    const QString packages = FData.filePath(QStringLiteral("share/mime/packages"));
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QDir().mkpath(FData.filePath(QStringLiteral("home"))));
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                        packages + QStringLiteral("/freedesktop.org.xml")));
    QVERIFY(QFile::copy(MimeFile, packages + QStringLiteral("/orbalog-viewer.xml")));
    FQueryEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        FQueryEnvironment.remove(QLatin1String(name));
    FQueryEnvironment.insert(QStringLiteral("XDG_DATA_DIRS"), FData.filePath(QStringLiteral("share")));
    FQueryEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FData.filePath(QStringLiteral("home")));
    const TRun update = Run(QStringLiteral("update-mime-database"), {FData.filePath(QStringLiteral("share/mime"))},
                            FQueryEnvironment);
    QCOMPARE(update.ExitCode, 0);
    QVERIFY2(update.Err.isEmpty(), qPrintable(update.Err)); // no complaint about our file
    QVERIFY(QFile::exists(FData.filePath(QStringLiteral("share/mime/text/x-orbalog-log.xml"))));

    // Files the tracer writes, in a folder of their own.
    FFixture.setUp();
    {
        Orbalog::TTracing tracer;
        tracer.FileName = QStringLiteral("transfer.log");
        tracer.StartTrace();
        tracer.Trace(1, "Opening %s (%d)", "data.db", 1);
        tracer.Trace(0, "Cannot open %s", "data.db");
        // A second tracer starting in the same second writes no separator
        // line of its own: its files begin with the banner.
        Orbalog::TTracing second;
        second.FileName = QStringLiteral("second.log");
        second.StartTrace();
        second.Trace(0, "Refused");
        second.StopTrace();
        tracer.StopTrace();
    }
    QVERIFY(FFixture.read(QStringLiteral("transfer.log")).startsWith("------  "));
    QVERIFY(FFixture.read(QStringLiteral("transfer.ERR")).startsWith("------ ------ "));
    QVERIFY(FFixture.read(QStringLiteral("second.log")).startsWith("     0  "));
    QVERIFY(FFixture.read(QStringLiteral("second.ERR")).startsWith("     0:     0 "));
    {
        // Other date and time formats make a longer separator line.
        Orbalog::TFormatSettings settings;
        settings.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        settings.LongTimeFormat = QStringLiteral("h:mm:ss.zzz AP");
        Orbalog::SetFormatSettings(settings);
        Orbalog::TFixedClock later(Orbalog::EncodeDateTime(2027, 1, 2, 23, 4, 5));
        Orbalog::SetClock(&later);
        Orbalog::TTracing tracer;
        tracer.FileName = QStringLiteral("formats");
        tracer.StartTrace();
        tracer.StopTrace();
        Orbalog::SetClock(nullptr);
    }
    QVERIFY(FFixture.read(QStringLiteral("formats.LOG")).startsWith("------  2027-01-02 11:04:05.000 PM ------"));
    QVERIFY(QFile::copy(FFixture.path(QStringLiteral("transfer.log")), FFixture.path(QStringLiteral("noname"))));
    FFixture.write(QStringLiteral("plain.log"), "Mon Dec 14 10:00:00 server started\nlistening on 8080\n");
    FFixture.write(QStringLiteral("notes.txt"), "------  a line of hyphens\n     0  and a number\n");
    FFixture.write(QStringLiteral("other.log"),
                   "------  14/12/2026 10:00:00 ------\r\n     0  another program's banner\r\n");
}

void DesktopFilesTest::cleanupTestCase()
{
    FFixture.tearDown();
}

void DesktopFilesTest::entryValidates()
{
    const TRun validate = Run(QStringLiteral("desktop-file-validate"), {DesktopEntry});
    QCOMPARE(validate.ExitCode, 0);
    QVERIFY2(validate.Out.isEmpty() && validate.Err.isEmpty(),
             qPrintable(validate.Out + validate.Err)); // not even a hint

    const TRun lint = Run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), MimeFile});
    QCOMPARE(lint.ExitCode, 0);
    QVERIFY2(lint.Err.isEmpty(), qPrintable(lint.Err));
}

// The entry runs the installed program on the files given and offers it for
// exactly the types the XML file defines, under the icon the build draws.
void DesktopFilesTest::entryOpensBothTypes()
{
    // Read as the desktop reads it: key=value lines (QSettings would take the
    // list's ';' for a comment).
    QFile file(DesktopEntry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> entry;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entry.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("orbalog-viewer %F"));
    const QString icon = entry.value(QStringLiteral("Icon"));
    QVERIFY(QFile::exists(QStringLiteral("%1/scalable/apps/%2.svg").arg(Icons, icon)));
    QStringList offered = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList defined = DefinedTypes();
    offered.sort();
    defined.sort();
    QCOMPARE(offered, defined);
    QCOMPARE(defined, QStringList({QStringLiteral("text/x-orbalog-errors"), QStringLiteral("text/x-orbalog-log")}));
}

void DesktopFilesTest::iconsAreTheProductIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

// Each size of the theme's icon is the product icon the windows show:
// pixel for pixel where the size is a multiple of its 32 pixels, and close
// to it, colour by colour, where it had to be scaled smoothly.
void DesktopFilesTest::iconsAreTheProductIcon()
{
    QFETCH(int, size);
    const QImage icon(QStringLiteral("%1/%2x%2/apps/orbalog-viewer.png").arg(Icons).arg(size));
    QCOMPARE(icon.size(), QSize(size, size));
    const QImage product = Orbalog::ProductPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(product.size(), QSize(32, 32));
    const QImage expected = product.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage actual = icon.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (size % 32 == 0) {
                QCOMPARE(a, product.pixel(x * 32 / size, y * 32 / size));
                continue;
            }
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                              std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
        }
    QVERIFY2(worst < 128, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
}

// The scalable icon draws the same pixels as squares: read back, each
// square's colour is the product icon's pixel.
void DesktopFilesTest::scalableIconIsTheProductIcon()
{
    const QString path = QStringLiteral("%1/scalable/apps/orbalog-viewer.svg").arg(Icons);
    const TRun lint = Run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    QCOMPARE(lint.ExitCode, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QImage product = Orbalog::ProductPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage drawn(32, 32, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("rect"))
            continue;
        const auto a = xml.attributes();
        const int x = a.value(QLatin1String("x")).toInt(), y = a.value(QLatin1String("y")).toInt();
        const int width = a.value(QLatin1String("width")).toInt();
        const QColor colour(a.value(QLatin1String("fill")).toString());
        for (int i = 0; i < width; ++i)
            drawn.setPixel(x + i, y, colour.rgba());
    }
    QVERIFY(!xml.hasError());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(drawn.pixel(x, y), qAlpha(product.pixel(x, y)) == 0 ? QRgb(0) : product.pixel(x, y));
}

void DesktopFilesTest::filesRecognised_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    const QString log = QStringLiteral("text/x-orbalog-log"), errors = QStringLiteral("text/x-orbalog-errors");
    QTest::newRow("a log") << "transfer.log" << log;
    QTest::newRow("its error file") << "transfer.ERR" << errors;
    QTest::newRow("a log begun without a separator") << "second.log" << log;
    QTest::newRow("its error file") << "second.ERR" << errors;
    QTest::newRow("a log with longer date formats") << "formats.LOG" << log;
    QTest::newRow("a log under no extension") << "noname" << log;
    QTest::newRow("another program's log") << "plain.log"
                                           << "text/x-log";
    QTest::newRow("a separator with another banner") << "other.log"
                                                     << "text/x-log";
    QTest::newRow("plain text") << "notes.txt"
                                << "text/plain";
}

// Asked as a file manager asks: xdg-mime, which reads shared-mime-info's
// database, and Qt's QMimeDatabase, which Qt's file dialogs use.
void DesktopFilesTest::filesRecognised()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    const TRun query
        = Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), FFixture.path(file)},
              FQueryEnvironment);
    QCOMPARE(query.ExitCode, 0);
    QCOMPARE(query.Out, type);

    QProcessEnvironment qt = FQueryEnvironment;
    qt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const TRun qtQuery
        = Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--mime-type-of"), FFixture.path(file)}, qt);
    QCOMPARE(qtQuery.ExitCode, 0);
    QCOMPARE(qtQuery.Out, type);
}

// Run as "DesktopFilesTest --mime-type-of FILE", the test prints what Qt's
// MIME database makes of FILE: in a process of its own, so that the database
// is read from the XDG_DATA_DIRS given.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--mime-type-of") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%s\n", qPrintable(QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(argv[2])).name()));
        return 0;
    }
    QApplication app(argc, argv);
    DesktopFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopFilesTest.moc"
