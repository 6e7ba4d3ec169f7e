// The viewer's colours: what each line of a trace file is, the colours a
// light and a dark palette give those classes, the user's rules over them,
// and the real view painting a log a real tracer wrote.

#include "ScriptedDialogs.h"

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TColourRulesDialog.h>
#include <Orbalog/private/TErrorRecords.h>
#include <Orbalog/private/TLineColouring.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTraceLineClass.h>
#include <Orbalog/private/TViewerSettings.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Orbalog;

// Registers the kind enum with Qt's meta-type system so it can be a QTest data column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(TTraceLineClass::TKind)

namespace {

// WCAG contrast ratio, as the view itself judges a text colour on its background.
double luminance(const QColor &Colour)
{
    // Turns one sRGB channel in 0..1 into linear light: a straight line below 0.04045, a 2.4 power
    // above it; 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    const auto linear
        = [](double Part) { return Part <= 0.04045 ? Part / 12.92 : std::pow((Part + 0.055) / 1.055, 2.4); };
    // Converts to RGB first, so a colour held as HSV or CMYK is still read through its red, green
    // and blue parts.
    const QColor rgb = Colour.toRgb();
    // The weights add up to 1, so white gives 1 and black 0; green counts most.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast(const QColor &A, const QColor &B)
{
    const double a = luminance(A), b = luminance(B);
    // Lighter over darker, each raised by 0.05, so the order of the arguments does not matter and
    // the ratio runs from 1 to 21 (white on black gives 1.05 / 0.05). The dark palette's text on
    // its base gives about 0.766 / 0.063, near 12.2.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Window, QColor(45, 45, 45));
    palette.setColor(QPalette::Text, QColor(220, 220, 220));
    palette.setColor(QPalette::WindowText, QColor(220, 220, 220));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // Against the base its contrast comes to about 0.197 / 0.063, near 3.1, short of the 4.5 the
    // scheme test asks of every text colour.
    palette.setColor(QPalette::Link, QColor(42, 100, 218)); // too dark to read on the base as it is
    return palette;
}

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    // On white it reaches only about 1.05 / 0.45, near 2.3.
    palette.setColor(QPalette::Link, QColor(120, 170, 255)); // too light to read on white
    return palette;
}

// The background defaults to an invalid colour, which leaves the line's class colour in place. The
// other fields keep the rule's defaults, which the tests below rely on being enabled, plain text
// and any case.
TColourRule rule(const QString &Text, const QColor &Foreground, const QColor &Background = {})
{
    TColourRule made;
    made.Text = Text;
    made.Foreground = Foreground;
    made.Background = Background;
    return made;
}

} // namespace

class TLineColoursTest : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    // Written once in initTestCase and read by both classifyBacktraceLine and paintsLog; the file
    // lives in FDir.
    QString FLog;

    // A log of every kind of line, with its error file, as a real tracer
    // writes them. Written once: the file tracers of a thread share their
    // last separator, and a second log in the same second would start without one.
    QString writeLog()
    {
        // Trace level 2 with backtrace level 3 and 4 backtrace lines: the level-3 message is not
        // written as a record, yet the tests find it inside the backtrace block that comes before
        // the level-0 error.
        const QString path = FDir.filePath(QStringLiteral("app.log"));
        TTracing tracer;
        tracer.FileName = path;
        tracer.SetTraceLevel(2);
        tracer.BacktraceLevel = 3;
        tracer.BacktraceLines = 4;
        tracer.StartTrace();
        tracer.Trace(1, "Opening %s", "data.db");
        tracer.Trace(3, "kept below the level");
        tracer.Trace(0, "Cannot open %s", "data.db"); // the backtrace block, then the error
        // Same message, other record number: the error file holds records by number and message,
        // so this line must stay uncoloured.
        tracer.Trace(1, "Cannot open %s", "data.db"); // the same text, not an error
        const char frame[] = "0123456789abcdefghij";
        // The range 0 to 19 with a mark at 4 is what the classify data's dump header shows as
        // "Range: 0 [0h] to 19 [13h], Mark at: 4 [4h]".
        tracer.TraceBuffer(2, "Receive", "frame", frame, 0, 19, 4);
        tracer.Trace(1, "timeout after %d ms", 250);
        tracer.StopTrace();
        return path;
    }

    static QStringList linesOf(const QString &Path)
    {
        QFile file(Path);
        // A file that cannot be opened gives no lines; every indexOf then returns -1 and the
        // tests' checks fail with the empty log printed.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The tracer ends lines with CRLF, so splitting on it leaves one empty piece after the
        // last line. That piece is dropped, so the count matches the view's LineCount.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    static int indexOf(const QStringList &Lines, const QString &Part, int From = 0)
    {
        // Returns the first line at or after From that contains Part. Starting past an earlier hit
        // is how a second line with the same text is found.
        for (int i = From; i < Lines.size(); ++i)
            if (Lines[i].contains(Part))
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Runs before every test function, so the log and its error file exist before any test
        // reads them.
        FLog = writeLog();
    }

    void classify_data()
    {
        QTest::addColumn<QString>("line");
        // The following line, asked for only when the first line alone cannot decide. Only the
        // record and dump header rows give one: the "Range:" line after a header is what makes it
        // a dump.
        QTest::addColumn<QString>("next");
        QTest::addColumn<TTraceLineClass::TKind>("kind");
        QTest::addColumn<int>("number");
        const QString none;
        // Lines that carry no record number report -1; the banner and the markers report the
        // number written before them.
        QTest::newRow("separator") << "------  11/12/2026 14:02:07 ------" << none << TTraceLineClass::Separator << -1;
        QTest::newRow("separator, CR kept")
            << "------  11/12/2026 14:02:07 ------\r" << none << TTraceLineClass::Separator << -1;
        QTest::newRow("error file separator")
            << "------ ------ 11/12/2026 14:02:07 ------" << none << TTraceLineClass::Separator << -1;
        QTest::newRow("banner")
            << "     0  =========== Orbalog Tracer  -  by the Orbalog developers  -  Version 1.0 =======" << none
            << TTraceLineClass::System << 0;
        QTest::newRow("banner of another version")
            << "     0  =========== Orbalog Tracer  -  by the Orbalog developers  -  Version 2.3 =======" << none
            << TTraceLineClass::System << 0;
        QTest::newRow("start") << "     1  <<<<<< Start Tracing >>>>>>" << none << TTraceLineClass::System << 1;
        QTest::newRow("end") << "    12  <<<<<< End Tracing >>>>>>" << none << TTraceLineClass::System << 12;
        QTest::newRow("markers in a message")
            << "     7  got <<<<<< Start Tracing >>>>>>" << none << TTraceLineClass::Record << 7;
        QTest::newRow("bare marker, no record")
            << "<<<<<< Start Tracing >>>>>>" << none << TTraceLineClass::Other << -1;
        QTest::newRow("record") << "     2  Opening data.db" << "     3  next" << TTraceLineClass::Record << 2;
        QTest::newRow("dump header") << "     4  Receive: frame[00007FFC0000]"
                                     << "        Range: 0 [0h] to 19 [13h], Mark at: 4 [4h]" << TTraceLineClass::Dump
                                     << 4;
        QTest::newRow("dump row") << "        0000- 30 31 32 |33 0123" << none << TTraceLineClass::Dump << -1;
        QTest::newRow("backtrace begin") << "------ Backtrace: 3 lines ------" << none << TTraceLineClass::Backtrace
                                         << -1;
        QTest::newRow("backtrace end") << "------ Backtrace end ------" << none << TTraceLineClass::Backtrace << -1;
        QTest::newRow("plain text") << "hello" << none << TTraceLineClass::Other << -1;
        QTest::newRow("empty") << "" << none << TTraceLineClass::Other << -1;
    }

    void classify()
    {
        QFETCH(QString, line);
        QFETCH(QString, next);
        QFETCH(TTraceLineClass::TKind, kind);
        QFETCH(int, number);
        // The string views point into these arrays, which live until the comparison ends; the
        // lambda captures them by reference.
        const QByteArray bytes = line.toUtf8(), after = next.toUtf8();
        const TTraceLineClass read
            = TTraceLineClass::Of(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                  [&] { return std::string_view(after.constData(), std::size_t(after.size())); });
        QCOMPARE(read.Kind, kind);
        QCOMPARE(read.Number, number);
    }

    // A kept backtrace line is read by the format's reader; the time text is
    // what the tracer writes, so it is taken from a real log.
    void classifyBacktraceLine()
    {
        const QStringList lines = linesOf(FLog);
        const int kept = indexOf(lines, QStringLiteral("kept below the level"));
        QVERIFY2(kept > 0, qPrintable(lines.join(u'\n')));
        const QByteArray bytes = lines[kept].toUtf8();
        // OfLine classifies a single line with no following line to consult.
        QCOMPARE(TTraceLineClass::OfLine(std::string_view(bytes.constData(), std::size_t(bytes.size()))).Kind,
                 TTraceLineClass::Backtrace);
    }

    // A log followed while its program runs: the error file comes with the
    // first error, and grows with the next ones. Records are told by number
    // and message; a dump's header copy (one blank more) counts too.
    void errorFileFollowed()
    {
        const QString log = FDir.filePath(QStringLiteral("run.log"));
        const QString errors = FDir.filePath(QStringLiteral("run.Err"));
        // Creates an empty log; at first there is no error file, so Follow finds no records.
        QFile(log).open(QIODevice::WriteOnly);
        TErrorRecords records;
        records.Follow(log);
        QVERIFY(!records.Holds(3, "Cannot open data.db"));
        const auto append = [&](const QByteArray &Line) {
            QFile file(errors);
            QVERIFY(file.open(QIODevice::Append));
            file.write(Line + "\r\n");
        };
        // The error file's lines: a separator with two runs of dashes, then an index, a colon, the
        // record number and the message.
        append("------ ------ 13/12/2026 18:11:59 ------");
        append("     0:     3 Cannot open data.db");
        // Waits past the check interval, with 200 ms to spare, before calling Follow again, so the
        // grown error file is taken up.
        QTest::qWait(TErrorRecords::CheckInterval + 200);
        records.Follow(log);
        QVERIFY(records.Holds(3, "Cannot open data.db"));
        QVERIFY(!records.Holds(4, "Cannot open data.db"));
        QVERIFY(!records.Holds(3, "Cannot open other.db"));
        // The dump header has one more blank before its message, yet it is held under the same
        // message without that blank.
        append("     1:     9  Receive: frame[00007FFFE2DB6E60]");
        QTest::qWait(TErrorRecords::CheckInterval + 200);
        records.Follow(log);
        QVERIFY(records.Holds(9, "Receive: frame[00007FFFE2DB6E60]"));
        QVERIFY(records.Holds(3, "Cannot open data.db"));
        // An error file is no log: none of its lines is marked as an error.
        QVERIFY(TErrorRecords::ErrorFileOf(errors).isEmpty());
        // The error file's name comes from the log's: run.log gives run.Err.
        QCOMPARE(TErrorRecords::ErrorFileOf(log), errors);
    }

    // Every colour the classes take reads on the view's background, in a
    // light and in a dark theme, even where the palette's own link colour would not.
    void scheme_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
    }

    void scheme()
    {
        QFETCH(QPalette, palette);
        const QColor text = palette.color(QPalette::Text), back = palette.color(QPalette::Base);
        // The scheme is derived from the palette and from the text and base colours given beside
        // it.
        const TLineColouring::TScheme scheme = TLineColouring::SchemeOf(palette, text, back);
        // 4.5 is the WCAG AA ratio for normal text.
        QVERIFY2(contrast(scheme.System, back) >= 4.5, qPrintable(scheme.System.name()));
        QVERIFY2(contrast(scheme.Error, back) >= 4.5, qPrintable(scheme.Error.name()));
        QVERIFY2(contrast(scheme.Error, scheme.ErrorBack) >= 4.5, qPrintable(scheme.ErrorBack.name()));
        // Subdued: readable, yet less than the text.
        QVERIFY(contrast(scheme.Separator, back) >= 2.0);
        QVERIFY(contrast(scheme.Separator, back) < contrast(text, back));
        // Each shaded background must differ from the base and still keep the plain text at 4.5.
        for (const QColor &shade : {scheme.DumpBack, scheme.BacktraceBack, scheme.ErrorBack}) {
            QVERIFY2(shade != back, qPrintable(shade.name()));
            QVERIFY2(contrast(text, shade) >= 4.5, qPrintable(shade.name()));
        }
        // Dump and backtrace blocks must be told apart even when they sit next to each other.
        QVERIFY(scheme.DumpBack != scheme.BacktraceBack);
    }

    // The first enabled rule that matches wins; a colour it leaves invalid
    // keeps the class's; broken and empty rules match nothing.
    void rules_data()
    {
        QTest::addColumn<QList<TColourRule>>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        const QColor red(Qt::red), blue(Qt::blue), green(Qt::green);
        // "timeout after ms" has no digits, so the \d+ part fails and that row expects no colour.
        TColourRule regex = rule(QStringLiteral("time(out)? after \\d+"), red);
        regex.RegularExpression = true;
        TColourRule exact = rule(QStringLiteral("Timeout"), red);
        exact.MatchCase = true;
        TColourRule off = rule(QStringLiteral("timeout"), red);
        off.Enabled = false;
        // The unbalanced parenthesis makes this an invalid expression, so the rule is passed over
        // and the next one applies.
        TColourRule broken = rule(QStringLiteral("time(out"), red);
        broken.RegularExpression = true;
        TColourRule dotted = rule(QStringLiteral("a.b"), red); // a plain text: the dot is a dot
        const QList<TColourRule> none;
        // An invalid QColor in the expected columns means no colour comes from the rules.
        QTest::newRow("no rule") << none << "timeout" << QColor() << QColor();
        QTest::newRow("plain, any case") << QList{rule(QStringLiteral("TIMEOUT"), red)} << "a timeout here" << red
                                         << QColor();
        QTest::newRow("no match") << QList{rule(QStringLiteral("refused"), red)} << "timeout" << QColor() << QColor();
        QTest::newRow("match case, other case") << QList{exact} << "timeout" << QColor() << QColor();
        QTest::newRow("match case, same case") << QList{exact} << "Timeout" << red << QColor();
        QTest::newRow("regex") << QList{regex} << "timeout after 250 ms" << red << QColor();
        QTest::newRow("regex, no match") << QList{regex} << "timeout after ms" << QColor() << QColor();
        QTest::newRow("first wins") << QList{rule(QStringLiteral("time"), blue, green),
                                             rule(QStringLiteral("out"), red, red)}
                                    << "timeout" << blue << green;
        QTest::newRow("disabled skipped")
            << QList{off, rule(QStringLiteral("out"), blue)} << "timeout" << blue << QColor();
        QTest::newRow("broken regex skipped")
            << QList{broken, rule(QStringLiteral("out"), blue)} << "timeout" << blue << QColor();
        QTest::newRow("empty text matches nothing") << QList{rule(QString(), red)} << "timeout" << QColor() << QColor();
        QTest::newRow("plain text is literal") << QList{dotted} << "axb" << QColor() << QColor();
        QTest::newRow("background only") << QList{rule(QStringLiteral("out"), QColor(), green)} << "timeout" << QColor()
                                         << green;
    }

    void rules()
    {
        QFETCH(QList<TColourRule>, rules);
        QFETCH(QString, text);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        TLineColouring colouring;
        // With the trace colours off, only the rules decide; a default line class with a lazily
        // given text isolates them.
        colouring.SetTraceColours(false);
        colouring.SetRules(rules);
        const TLineColouring::TLineColours colours = colouring.Colours(TTraceLineClass(), [&] { return text; });
        QCOMPARE(colours.Foreground, foreground);
        QCOMPARE(colours.Background, background);
    }

    // A rule over a class: its colours replace the class's where it has them.
    void ruleOverClass()
    {
        TLineColouring colouring;
        // The light palette with black text on white gives a scheme whose DumpBack differs from
        // the base.
        colouring.Prepare(lightPalette(), Qt::black, Qt::white, QString());
        TTraceLineClass dump;
        dump.Kind = TTraceLineClass::Dump;
        QCOMPARE(colouring.Colours(dump, [] { return QString(); }).Background, colouring.Scheme().DumpBack);
        colouring.SetRules({rule(QStringLiteral("frame"), Qt::red)});
        const TLineColouring::TLineColours colours = colouring.Colours(dump, [] { return QStringLiteral("frame"); });
        QCOMPARE(colours.Foreground, QColor(Qt::red));
        // The rule gives only a foreground, so the dump class's background stays.
        QCOMPARE(colours.Background, colouring.Scheme().DumpBack);
    }

    // The real view paints a real log: each line's background at the right
    // edge, where no text reaches, and its text's colour among its pixels.
    void paintsLog()
    {
        const QString path = FLog;
        const QStringList lines = linesOf(path);
        TTextFileViewer viewer;
        // Dark colours keep the class colours far from the plain text, so exact pixel matches
        // below are meaningful.
        viewer.setPalette(darkPalette());
        viewer.resize(900, 600);
        viewer.SetFileName(path);
        viewer.SetIsOpen(true);
        // Lines are counted before the count is compared with the file's.
        viewer.CountLines();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // Both sides count lines without the empty piece after the final CRLF.
        QVERIFY(viewer.LineCount() == lines.size());

        const QColor back = viewer.palette().color(QPalette::Base);
        const TLineColouring::TScheme scheme
            = TLineColouring::SchemeOf(viewer.palette(), viewer.palette().color(QPalette::Text), back);
        // The view's rows are its fixed font's lines.
        const int height = std::max(1, QFontMetrics(viewer.FixedFont()).height());
        const QImage image = viewer.viewport()->grab().toImage();
        // The grab is in device pixels while positions are logical, so each position is scaled by
        // this ratio.
        const qreal ratio = image.devicePixelRatio();
        const auto backAt = [&](int Line) {
            // The middle of the row; the x four pixels from the right edge lies beyond any text.
            const int y = Line * height + height / 2;
            return image.pixelColor(QPointF((viewer.viewport()->width() - 4) * ratio, y * ratio).toPoint());
        };
        const auto holds = [&](int Line, const QColor &Colour) {
            // Scans the whole row for an exact colour match, from past the caret to short of the
            // right edge. Antialiased edges give blends, so a match means full glyph pixels of
            // that colour.
            for (int y = Line * height; y < (Line + 1) * height; ++y)
                for (int x = 6; x < viewer.viewport()->width() - 8; ++x) // past the caret
                    if (image.pixelColor(QPointF(x * ratio, y * ratio).toPoint()) == Colour)
                        return true;
            return false;
        };

        // Two blanks after the dashes match only the log's own separator; the backtrace lines have
        // one.
        const int separator = indexOf(lines, QStringLiteral("------  "));
        const int start = indexOf(lines, QStringLiteral("Start Tracing"));
        const int begin = indexOf(lines, QStringLiteral("------ Backtrace: "));
        // The first "Cannot open" after the backtrace begins is the level-0 error; the next one is
        // the level-1 record with the same text.
        const int error = indexOf(lines, QStringLiteral("Cannot open"), begin);
        const int notError = indexOf(lines, QStringLiteral("Cannot open"), error + 1);
        const int dump = indexOf(lines, QStringLiteral("Receive"));
        const int plain = indexOf(lines, QStringLiteral("timeout after"));
        // Checks the order the tracer wrote and that the last line tested lies within the
        // viewport, so a single grab holds every row checked.
        QVERIFY2(separator >= 0 && start > 0 && begin > 0 && error > begin && notError > error && dump > notError
                     && plain > dump && plain * height < viewer.viewport()->height() - height,
                 qPrintable(lines.join(u'\n')));

        // A coloured line's text has no pixel of the plain text's colour (its
        // glyphs' edges may blend into any colour between, the class's too).
        const QColor text = viewer.palette().color(QPalette::Text);
        QCOMPARE(backAt(separator), back);
        QVERIFY(holds(separator, scheme.Separator));
        QVERIFY(!holds(separator, text));
        QVERIFY(holds(start, scheme.System));
        QVERIFY(!holds(start, text));
        QCOMPARE(backAt(begin), scheme.BacktraceBack);
        // The line after the backtrace begins is the kept level-3 message, also shaded.
        QCOMPARE(backAt(begin + 1), scheme.BacktraceBack);
        // This line is matched by the error file, unlike the identical message that follows.
        QCOMPARE(backAt(error), scheme.ErrorBack);
        QVERIFY(holds(error, scheme.Error));
        QVERIFY(!holds(error, text));
        QCOMPARE(backAt(notError), back);
        QVERIFY(holds(notError, text));
        QVERIFY(!holds(notError, scheme.Error));
        // The dump header and all its rows, up to the next record, share the dump shade.
        for (int line = dump; line < plain; ++line)
            QCOMPARE(backAt(line), scheme.DumpBack);
        QCOMPARE(backAt(plain), back);

        // A user's rule paints over the log; with the trace colours off only it does.
        viewer.SetColourRules({rule(QStringLiteral("TIMEOUT"), {}, QColor(90, 60, 0))});
        viewer.SetTraceColours(false);
        const QImage ruled = viewer.viewport()->grab().toImage();
        const auto ruledBackAt = [&](int Line) {
            const int y = Line * height + height / 2;
            return ruled.pixelColor(QPointF((viewer.viewport()->width() - 4) * ratio, y * ratio).toPoint());
        };
        QCOMPARE(ruledBackAt(plain), QColor(90, 60, 0));
        // With the trace colours off, the dump and error lines fall back to the base, since no
        // rule matches them.
        QCOMPARE(ruledBackAt(dump), back);
        QCOMPARE(ruledBackAt(error), back);
        QCOMPARE(viewer.ColourRules().size(), 1);
    }

    // Options > Colours... in the real window: rules typed into the dialog's
    // table reach the view, are kept in the settings, and a new window starts
    // with them; a colour name that means nothing is no colour.
    void dialogKeepsRules()
    {
        // What an earlier run of the test kept.
        TViewerSettings::SetColourRules({});
        // The settings persist between runs, so they are reset before the window reads them.
        TViewerSettings::SetTraceColours(true);
        {
            // The block ends this window before the next one is built, so the second window reads
            // only what the settings kept.
            TKXVViewer window;
            auto runner = std::make_unique<TScriptedRunner>();
            TScriptedRunner &answers = *runner;
            // The window now owns the runner; answers is used only inside this block, while the
            // window lives.
            window.SetDialogRunner(std::move(runner));
            QVERIFY(window.KXVFileViewer->TraceColours());
            auto *command = window.findChild<QAction *>(QStringLiteral("KXVColours"));
            QVERIFY(command);
            QVERIFY(window.KXVOptionsCmd->actions().contains(command));
            // Each answer runs in place of the dialog; true accepts, false cancels. If the dialog
            // is not the empty one with the trace colours on, it cancels, and the comparisons
            // after it fail.
            answers.Answers.push_back([](QDialog &Dialog) {
                auto *dialog = qobject_cast<TColourRulesDialog *>(&Dialog);
                if (!dialog || dialog->Table().rowCount() != 0 || !dialog->TraceColours())
                    return false;
                QTableWidget &table = dialog->Table();
                int row = dialog->AddRule();
                table.item(row, TColourRulesDialog::TextColumn)->setText(QStringLiteral("time(out)?"));
                table.item(row, TColourRulesDialog::RegularExpressionColumn)->setCheckState(Qt::Checked);
                // The hex name equals the QColor(0x5a, 0x3c, 0x00) expected afterwards.
                table.item(row, TColourRulesDialog::BackgroundColumn)->setText(QStringLiteral("#5a3c00"));
                row = dialog->AddRule();
                table.item(row, TColourRulesDialog::TextColumn)->setText(QStringLiteral("gone"));
                row = dialog->AddRule();
                table.item(row, TColourRulesDialog::TextColumn)->setText(QStringLiteral("Refused"));
                table.item(row, TColourRulesDialog::MatchCaseColumn)->setCheckState(Qt::Checked);
                table.item(row, TColourRulesDialog::EnabledColumn)->setCheckState(Qt::Unchecked);
                // A name that means no colour leaves the foreground invalid, as the expected
                // rule's empty foreground shows.
                table.item(row, TColourRulesDialog::ForegroundColumn)->setText(QStringLiteral("no such colour"));
                // Removes the middle row, "gone", so the two rules left keep their order.
                dialog->RemoveRule(1);
                dialog->findChild<QCheckBox *>(QStringLiteral("TraceColours"))->setChecked(false);
                return true;
            });
            command->trigger();
            // Unexpected counts dialogs that found no answer; an empty queue shows the answer was
            // used.
            QCOMPARE(answers.Unexpected, 0);
            QVERIFY(answers.Answers.empty());
            TColourRule timeout = rule(QStringLiteral("time(out)?"), {}, QColor(0x5a, 0x3c, 0x00));
            timeout.RegularExpression = true;
            TColourRule refused = rule(QStringLiteral("Refused"), {});
            refused.MatchCase = true;
            refused.Enabled = false;
            const QList<TColourRule> expected{timeout, refused};
            QCOMPARE(window.KXVFileViewer->ColourRules(), expected);
            QVERIFY(!window.KXVFileViewer->TraceColours());

            // Cancelled: nothing changes.
            answers.Answers.push_back([](QDialog &Dialog) {
                static_cast<TColourRulesDialog &>(Dialog).RemoveRule(0);
                return false;
            });
            command->trigger();
            QCOMPARE(window.KXVFileViewer->ColourRules(), expected);
        }
        TKXVViewer again;
        // A new window reads the rules and the trace colours switch back from the settings.
        QCOMPARE(again.KXVFileViewer->ColourRules().size(), 2);
        QCOMPARE(again.KXVFileViewer->ColourRules()[0].Background, QColor(0x5a, 0x3c, 0x00));
        QVERIFY(again.KXVFileViewer->ColourRules()[0].RegularExpression);
        QVERIFY(!again.KXVFileViewer->ColourRules()[1].Enabled);
        QVERIFY(!again.KXVFileViewer->TraceColours());
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test.
QTEST_MAIN(TLineColoursTest)
#include "TLineColoursTest.moc"
