// Logs compressed with gzip, opened in the viewer control: shown as the
// plain log they were made from, unpacked in the background into a file of
// their own, with damaged data told and what came before it still shown.

#include <TextTestFiles.h>

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <memory>

using namespace Orbalog;

namespace {

// Plain compressed as one gzip member, the way gzip writes it.
QByteArray Gzip(const QByteArray &Plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray packed(int(deflateBound(&stream, uLong(Plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Plain.constData()));
    stream.avail_in = uInt(Plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? packed : QByteArray();
}

QByteArray ReadAll(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line the viewer shows, once the file is unpacked and counted.
QStringList ShownLines(TTextFileViewer &Viewer)
{
    QStringList lines;
    for (std::int64_t line = 0; line < Viewer.LineCount64(); ++line)
        lines << Viewer.PrintableLine(line, 1 << 20);
    return lines;
}

// Opens Path and waits until the viewer has told the whole count.
bool OpenCounted(TTextFileViewer &Viewer, const QString &Path)
{
    QSignalSpy settled(&Viewer, &TTextFileViewer::LineCountSettled);
    Viewer.SetFileName(Path);
    Viewer.SetIsOpen(true);
    // The last block's growth may tell the same count once more.
    return QTest::qWaitFor([&] { return !settled.isEmpty(); }, 30000)
           && Viewer.LineCount() != TTextFileViewer::NotCounted
           && settled.last().at(0).toLongLong() == Viewer.LineCount64();
}

// The unpacked copies the viewers of this test left in the temporary folder.
QStringList UnpackedLeft(const QString &BaseName)
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("orbalog-*-") + BaseName}, QDir::Files);
}

} // namespace

class TGzipViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsThePlainLog_data()
    {
        QTest::addColumn<QByteArray>("Plain");
        QTest::addColumn<int>("Members");
        QTest::addColumn<QString>("Name");
        QTest::newRow("small log") << TraceLines(12) << 1 << "small.log.gz";
        // Several unpacked blocks: the view grows while it is shown.
        QTest::newRow("log of many blocks") << TraceLines(60000) << 1 << "large.log.gz";
        QTest::newRow("members joined by cat") << TraceLines(3000) << 3 << "joined.log.gz";
        QTest::newRow("no line end at the end")
            << QByteArray("first\r\nsecond\r\nlast, unended") << 1 << "unended.log.gz";
        QTest::newRow("known by its bytes, not its name") << TraceLines(40) << 1 << "renamed.log";
        QTest::newRow("empty log") << QByteArray() << 1 << "empty.log.gz";
    }

    void showsThePlainLog()
    {
        QFETCH(QByteArray, Plain);
        QFETCH(int, Members);
        QFETCH(QString, Name);
        QTemporaryDir dir;
        const QString plainPath = dir.filePath(QStringLiteral("plain.log"));
        WriteFile(plainPath, Plain);
        QByteArray packed;
        const qsizetype part = (Plain.size() + Members - 1) / std::max(Members, 1);
        for (int member = 0; member < Members; ++member)
            packed += Gzip(Plain.mid(member * part, part));
        const QString packedPath = dir.filePath(Name);
        WriteFile(packedPath, packed);
        const QDateTime modified = QFileInfo(packedPath).lastModified();

        TTextFileViewer plain;
        QVERIFY(OpenCounted(plain, plainPath));

        auto viewer = std::make_unique<TTextFileViewer>();
        QSignalSpy finished(viewer.get(), &TTextFileViewer::UnpackFinished);
        QSignalSpy settled(viewer.get(), &TTextFileViewer::LineCountSettled);
        QVERIFY(OpenCounted(*viewer, packedPath));
        QVERIFY(viewer->IsCompressed());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(viewer->UnpackError().isEmpty());
        for (const QList<QVariant> &told : settled)
            QCOMPARE(told.at(0).toLongLong(), plain.LineCount64());
        QCOMPARE(viewer->LineCount64(), plain.LineCount64());
        QCOMPARE(viewer->FileSize64(), qint64(Plain.size()));
        QCOMPARE(ShownLines(*viewer), ShownLines(plain));

        // Search reaches the unpacked text like a plain file's.
        if (Plain.contains("Request 700 ")) {
            QVERIFY(plain.Search(QStringLiteral("Request 700 "), {}));
            QVERIFY(viewer->Search(QStringLiteral("Request 700 "), {}));
            QCOMPARE(viewer->CaretLine(), plain.CaretLine());
        }

        // Only read: the compressed file is as it was, and the unpacked copy
        // goes with the viewer.
        viewer.reset();
        QCOMPARE(ReadAll(packedPath), packed);
        QCOMPARE(QFileInfo(packedPath).lastModified(), modified);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(UnpackedLeft(QFileInfo(Name).completeBaseName()), QStringList());
    }

    // Damage is told in words and the text before it stays shown.
    void damagedDataIsTold_data()
    {
        QTest::addColumn<QByteArray>("Packed");
        // What the view may show: a start of this (null: unchecked, as data
        // changed inside decodes to wrong text until a check finds it).
        QTest::addColumn<QByteArray>("ShownStart");
        QTest::addColumn<QString>("Word"); // in the message

        const QByteArray plain = TraceLines(20000);
        const QByteArray whole = Gzip(plain);
        QTest::newRow("cut short") << whole.left(whole.size() / 2) << plain << "ends too early";
        QByteArray flipped = whole;
        for (qsizetype at = whole.size() / 2; at < whole.size() / 2 + 64; ++at)
            flipped[at] = char(flipped[at] ^ 0x5a);
        QTest::newRow("bytes changed inside") << flipped << QByteArray() << "damaged";
        QByteArray crc = whole;
        crc[crc.size() - 6] = char(crc[crc.size() - 6] ^ 1); // the check sum in the trailer
        QTest::newRow("check sum wrong") << crc << plain << "damaged";
        QTest::newRow("not gzip at all") << QByteArray("plain text named .gz\n") << QByteArray("") << "damaged";
        QTest::newRow("nothing in it") << QByteArray() << QByteArray("") << "empty";
        QTest::newRow("a log with garbage after it")
            << Gzip("one\ntwo\n") + "garbage" << QByteArray("one\ntwo\n") << "damaged";
    }

    void damagedDataIsTold()
    {
        QFETCH(QByteArray, Packed);
        QFETCH(QByteArray, ShownStart);
        QFETCH(QString, Word);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.log.gz"));
        WriteFile(path, Packed);

        TTextFileViewer viewer;
        QSignalSpy finished(&viewer, &TTextFileViewer::UnpackFinished);
        QVERIFY(OpenCounted(viewer, path));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QString error = finished.at(0).at(1).toString();
        QVERIFY2(error.contains(Word), qPrintable(error));
        QCOMPARE(viewer.UnpackError(), error);
        QVERIFY(viewer.IsOpen());
        // What came out before the damage is a start of the log (less its
        // last, maybe cut, line).
        const QStringList shown = ShownLines(viewer);
        if (ShownStart.isNull())
            return;
        QVERIFY(shown.size() <= 1 || !ShownStart.isEmpty());
        const QStringList expected = QString::fromLatin1(ShownStart).split(QRegularExpression(QStringLiteral("\r?\n")));
        for (qsizetype line = 0; line + 1 < shown.size(); ++line)
            QCOMPARE(shown.at(line), expected.value(line));
        QCOMPARE(ReadAll(path), Packed);
    }

    // The window says in its status bar that a log was unpacked only in
    // part, and stops saying it for the next file.
    void windowTellsDamage()
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("cut.log.gz"));
        const QByteArray whole = Gzip(TraceLines(2000));
        WriteFile(damaged, whole.left(whole.size() / 2));
        const QString plain = dir.filePath(QStringLiteral("plain.log"));
        WriteFile(plain, "plain\n");
        TKXVViewer window;
        window.show();
        auto *note = window.findChild<QLabel *>(QStringLiteral("KXVUnpackNote"));
        QVERIFY(note);
        QVERIFY(window.OpenFile(damaged));
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible() && note->text().contains(QStringLiteral("ends too early")), 10000);
        QVERIFY(window.OpenFile(plain));
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 10000);
    }

    // Closed, opened again or destroyed halfway: the worker ends, nothing is
    // left behind, and the next file shows.
    void endsHalfway()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("halfway.log.gz"));
        WriteFile(path, Gzip(TraceLines(200000)));
        const QString plainPath = dir.filePath(QStringLiteral("plain.log"));
        WriteFile(plainPath, "a plain log\n");
        {
            TTextFileViewer viewer;
            viewer.SetFileName(path);
            viewer.SetIsOpen(true);
            viewer.SetIsOpen(true); // again, from the start
            QVERIFY(viewer.IsUnpacking());
            viewer.SetFileName(plainPath);
            QVERIFY(!viewer.IsUnpacking());
            QVERIFY(OpenCounted(viewer, plainPath));
            QVERIFY(!viewer.IsCompressed());
            QCOMPARE(viewer.PrintableLine(0, 100), QStringLiteral("a plain log"));
            QCOMPARE(UnpackedLeft(QStringLiteral("halfway.log")), QStringList());
            viewer.SetFileName(path);
            viewer.SetIsOpen(true);
        } // destroyed while unpacking
        QCOMPARE(UnpackedLeft(QStringLiteral("halfway.log")), QStringList());
    }
};

QTEST_MAIN(TGzipViewerTest)
#include "TGzipViewerTest.moc"
