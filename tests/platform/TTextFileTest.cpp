// The text file under the faults a disk shows now and then: a line is whole
// in the file or absent, interrupted calls are no errors, emptying a large
// file keeps its name in place, and a crash flush writes what is buffered.

#include "FaultyFiles.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/private/TTextFile.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Orbalog;

namespace {

QByteArray lineText(int Number, int Length)
{
    QByteArray text = "line " + QByteArray::number(Number) + ' ';
    text += QByteArray(std::max<qsizetype>(0, Length - text.size()), 'x');
    return text;
}

struct stat statOf(const QString &Path)
{
    struct stat st{};
    lstat(QFile::encodeName(Path).constData(), &st);
    return st;
}

// A symbolic link at Link to Target, owned by Owner (another user's needs
// root: false otherwise).
bool makeLink(const QString &Target, const QString &Link, uid_t Owner)
{
    const QByteArray link = QFile::encodeName(Link);
    return ::symlink(QFile::encodeName(Target).constData(), link.constData()) == 0
           && (Owner == ::geteuid() || ::lchown(link.constData(), Owner, Owner) == 0);
}

constexpr uid_t Nobody = 65534;

} // namespace

class TTextFileTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void wholeOrAbsent_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("lines");
        QTest::addColumn<qlonglong>("budget");
        QTest::addColumn<bool>("flushEach");
        // The buffer goes out in the middle of a line once 70,000 bytes have.
        QTest::newRow("buffer refused partway") << 1000 << 200 << 70000LL << false;
        // Lines longer than the buffer go out straight, and one is cut short.
        QTest::newRow("long line refused partway") << 100000 << 4 << 150000LL << false;
        // A flush after every line, refused in the middle of the third.
        QTest::newRow("flush refused partway") << 30 << 10 << 70LL << true;
    }
    void wholeOrAbsent()
    {
        QFETCH(int, lineLength);
        QFETCH(int, lines);
        QFETCH(qlonglong, budget);
        QFETCH(bool, flushEach);
        QByteArray expected;
        int refused = 0;
        {
            TTextFile file;
            file.Assign(fx.path("whole.log"));
            FaultyFiles faults;
            file.Rewrite();
            faults.WriteBudget = budget;
            for (int i = 0; i < lines; ++i) {
                const QByteArray line = lineText(i, lineLength);
                try {
                    file.WriteLn(line.toStdString());
                    expected += line + "\r\n"; // taken: it must reach the file
                    if (flushEach)
                        file.Flush();
                } catch (const EInOutError &e) {
                    ++refused;
                    QVERIFY2(QByteArray(e.what()).contains("whole.log"), e.what());
                }
            }
            // The cause goes away; the next line and the close write the rest.
            faults.WriteBudget = -1;
            file.WriteLn("after");
            expected += "after\r\n";
            file.Close();
        }
        QVERIFY(refused > 0);
        const QByteArray written = fx.read("whole.log");
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
    }

    void interruptedCalls()
    {
        TTextFile file;
        file.Assign(fx.path("calls.log"));
        FaultyFiles faults;
        faults.OpenInterruptions = 3;
        file.Rewrite();
        QCOMPARE(faults.Opens, 4);
        file.WriteLn("kept");
        // Linux has closed the file when close reports EINTR: no error.
        faults.CloseInterruptions = 1;
        file.Close();
        QVERIFY(!file.IsOpen());
        QCOMPARE(fx.read("calls.log"), QByteArray("kept\r\n"));

        // Any other failure of close is reported, the bytes being out already.
        file.Append();
        file.WriteLn("more");
        faults.CloseFailures = 1;
        QVERIFY_THROWS_EXCEPTION(EInOutError, file.Close());
        QVERIFY(!file.IsOpen());
        QCOMPARE(fx.read("calls.log"), QByteArray("kept\r\nmore\r\n"));

        // An open that fails for good raises, naming the file.
        faults.OpenFailures = 10;
        try {
            file.Rewrite();
            QFAIL("no exception");
        } catch (const EInOutError &e) {
            QCOMPARE(e.ErrorCode(), EMFILE);
            QVERIFY2(QByteArray(e.what()).contains("calls.log"), e.what());
        }
    }

    void rewriteEmpties_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("newFile"); // a fresh file took the name
        QTest::newRow("plain file") << "large" << true;
        QTest::newRow("small plain file") << "small" << true;
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("rename refused") << "refused" << false;
        QTest::newRow("second name") << "hard link" << false;
        QTest::newRow("symbolic link") << "symlink" << false;
        QTest::newRow("extended attribute") << "xattr" << false;
    }
    void rewriteEmpties()
    {
        QFETCH(QString, kind);
        QFETCH(bool, newFile);
        const QString real = fx.path("real.log");
        fx.write("real.log", QByteArray(kind == "small" ? 100 : kind == "empty" ? 0 : 300000, 'o'));
        QVERIFY(chmod(QFile::encodeName(real).constData(), 0640) == 0);
        QString name = real;
        if (kind == "hard link") {
            name = fx.path("other.log");
            QVERIFY(link(QFile::encodeName(real).constData(), QFile::encodeName(name).constData()) == 0);
        } else if (kind == "symlink") {
            name = fx.path("link.log");
            QVERIFY(QFile::link(real, name));
        }
        if (kind == "xattr" && setxattr(QFile::encodeName(real).constData(), "user.origin", "test", 4, 0) != 0)
            QSKIP("this file system keeps no extended attributes");
        const ino_t before = statOf(real).st_ino;

        FaultyFiles faults;
        if (kind == "refused")
            faults.RenameErrno = EACCES;
        TTextFile file;
        file.Assign(name);
        file.Rewrite();
        file.WriteLn("fresh");
        file.Close();

        QCOMPARE(fx.read("real.log"), QByteArray("fresh\r\n"));
        QCOMPARE(statOf(real).st_ino != before, newFile);
        QCOMPARE(statOf(real).st_mode & 07777, mode_t(0640));
        if (kind == "symlink")
            QVERIFY(S_ISLNK(statOf(name).st_mode));
        if (kind == "hard link")
            QCOMPARE(fx.read("other.log"), QByteArray("fresh\r\n"));
        QCOMPARE(QDir(fx.path(".")).entryList({"*fresh*"}), QStringList());
    }

    // A file that a killed process left with its last line cut: appending
    // ends that line first, so the next one does not join it.
    void appendEndsACutLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("cut line") << QByteArray("     0  whole\r\n     1  cu")
                                  << QByteArray("     0  whole\r\n     1  cu\r\nnext\r\n");
        QTest::newRow("whole lines") << QByteArray("     0  whole\r\n") << QByteArray("     0  whole\r\nnext\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray("next\r\n");
    }
    void appendEndsACutLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        fx.write("cut.log", before);
        TTextFile file;
        file.Assign(fx.path("cut.log"));
        file.Append();
        file.WriteLn("next");
        file.Close();
        QCOMPARE(fx.read("cut.log"), after);
    }

    // While lines keep coming, a full buffer goes out up to a boundary of the
    // drain unit in the file; at every flush and close, all of it.
    void fullBufferGoesOutOnUnitBoundaries()
    {
        TTextFile file;
        file.Assign(fx.path("pages.log"));
        file.Rewrite();
        QByteArray expected;
        for (int i = 0; i < 1000; ++i) {
            const QByteArray line = lineText(i, 300);
            file.WriteLn(line.toStdString());
            expected += line + "\r\n";
            const qint64 size = QFileInfo(fx.path("pages.log")).size();
            QVERIFY2(size % qint64(TTextFile::DrainUnit) == 0, qPrintable(QString::number(size)));
        }
        QVERIFY(QFileInfo(fx.path("pages.log")).size() > 0);
        file.Flush();
        QCOMPARE(fx.read("pages.log"), expected);
        file.WriteLn("last");
        file.Close();
        QCOMPARE(fx.read("pages.log"), expected + "last\r\n");
    }

    void plantedLinkIsNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("planted"); // the link is another user's, in a folder of ours
        QTest::addColumn<bool>("append"); // else a rewrite
        QTest::addColumn<bool>("dangling"); // its target does not exist
        QTest::newRow("planted, rewritten") << true << false << false;
        QTest::newRow("planted, appended to") << true << true << false;
        QTest::newRow("planted, to no file, rewritten") << true << false << true;
        QTest::newRow("planted, to no file, appended to") << true << true << true;
        QTest::newRow("the user's own, rewritten") << false << false << false;
        QTest::newRow("the user's own, appended to") << false << true << false;
    }

    // A link that someone else made under a log's name is never written
    // through: a fresh start replaces it by a file of its own, an append
    // refuses it. A link the user made leads to its file as before.
    void plantedLinkIsNeverWrittenThrough()
    {
        QFETCH(bool, planted);
        QFETCH(bool, append);
        QFETCH(bool, dangling);
        const QString victim = fx.path("victim.txt");
        if (!dangling)
            fx.write("victim.txt", "precious\n");
        if (!makeLink(victim, fx.path("linked.log"), planted ? Nobody : ::geteuid())) {
            QFile::remove(fx.path("linked.log"));
            QSKIP("making a link of another user needs root");
        }
        TTextFile file;
        file.Assign(fx.path("linked.log"));
        if (planted && append) {
            try {
                file.Append();
                QFAIL("appended through a planted link");
            } catch (const EInOutError &e) {
                QCOMPARE(e.ErrorCode(), ELOOP);
                QVERIFY2(QString::fromStdString(e.Message()).contains(QStringLiteral("another user")), e.what());
            }
            QVERIFY(QFileInfo(fx.path("linked.log")).isSymLink());
        } else {
            if (append)
                file.Append();
            else
                file.Rewrite();
            file.WriteLn("record");
            file.Close();
        }
        if (planted) {
            QCOMPARE(QFileInfo::exists(victim), !dangling);
            if (!dangling)
                QCOMPARE(fx.read("victim.txt"), QByteArray("precious\n"));
            if (!append) {
                QVERIFY(!QFileInfo(fx.path("linked.log")).isSymLink());
                QCOMPARE(fx.read("linked.log"), QByteArray("record\r\n"));
            }
        } else {
            QVERIFY(QFileInfo(fx.path("linked.log")).isSymLink());
            QCOMPARE(fx.read("victim.txt"), append ? QByteArray("precious\nrecord\r\n") : QByteArray("record\r\n"));
        }
    }

    // A folder's owner's link in a folder nobody else may write is followed:
    // nobody else could have made it.
    void folderOwnersLinkIsFollowed()
    {
        const QString folder = fx.path("owned");
        QVERIFY(QDir().mkpath(folder));
        fx.write("target.txt", "");
        if (!makeLink(fx.path("target.txt"), folder + "/owners.log", Nobody)
            || ::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) != 0)
            QSKIP("making a link of another user needs root");
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        TTextFile file;
        file.Assign(folder + "/owners.log");
        file.Rewrite();
        file.WriteLn("through");
        file.Close();
        QCOMPARE(fx.read("target.txt"), QByteArray("through\r\n"));
        // The same folder open to everybody: the link is no longer followed.
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        QVERIFY_THROWS_EXCEPTION(EInOutError, file.Append());
    }

    // The system's links to open files (/dev/stdout, /dev/fd/N) lead where
    // they always did: nobody plants them.
    void systemLinksToOpenFilesAreFollowed()
    {
        int ends[2];
        QVERIFY(::pipe2(ends, O_NONBLOCK) == 0); // a read finds what is there, or fails
        TTextFile file;
        file.Assign(QStringLiteral("/dev/fd/%1").arg(ends[1]));
        file.Rewrite();
        file.WriteLn("through the pipe");
        file.Close();
        ::close(ends[1]);
        char read[64] = {};
        QCOMPARE(::read(ends[0], read, sizeof read), ssize_t(18));
        ::close(ends[0]);
        QCOMPARE(QByteArray(read), QByteArray("through the pipe\r\n"));
    }

    void crashFlushWritesWhatIsBuffered()
    {
        TTextFile file;
        file.Assign(fx.path("crash.log"));
        file.Rewrite();
        file.WriteLn("first");
        file.WriteLn("second");
        QVERIFY(file.HasBuffered());
        QCOMPARE(fx.read("crash.log"), QByteArray());
        TTextFile::FlushAllAtCrash();
        QCOMPARE(fx.read("crash.log"), QByteArray("first\r\nsecond\r\n"));
        QVERIFY(!file.HasBuffered());
        // Nothing goes out twice, whether at a second crash or by the file itself.
        TTextFile::FlushAllAtCrash();
        file.WriteLn("third");
        file.Close();
        QCOMPARE(fx.read("crash.log"), QByteArray("first\r\nsecond\r\nthird\r\n"));
    }
};

QTEST_GUILESS_MAIN(TTextFileTest)
#include "TTextFileTest.moc"
