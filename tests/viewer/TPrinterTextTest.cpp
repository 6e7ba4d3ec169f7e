// The printer text channel: lines one below the other, new pages when a page
// is full, and failures raised as EInOutError.

#include "PdfText.h"

#include <Orbalog/Exception.h>
#include <Orbalog/private/TPrinterText.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

class TPrinterTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesRunOverPages_data();
    void linesRunOverPages();
    void writingWithoutJobRaises();
    void unwritableOutputRaisesAndStaysClosed();
};

void TPrinterTextTest::linesRunOverPages_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("lines");
    // Two rows: a small font with few lines stays on one page, while a large font with many lines
    // must break onto further pages.
    QTest::newRow("one page") << 8 << 20;
    QTest::newRow("several pages") << 20 << 120;
}

void TPrinterTextTest::linesRunOverPages()
{
    QFETCH(int, pointSize);
    QFETCH(int, lines);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    // Zero margins make the printable height equal to printer.height(), which the lines-per-page
    // figure below divides.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const QFont font(QStringLiteral("DejaVu Sans Mono"), pointSize);
    QStringList written;
    for (int i = 0; i < lines; ++i)
        written << QStringLiteral("%1 line   with  blanks").arg(i, 4);
    TPrinterText channel(printer);
    channel.Rewrite();
    QVERIFY(channel.IsOpen());
    channel.SetFont(font);
    for (const QString &line : written)
        channel.WriteLine(line);
    channel.Close();
    QVERIFY(!channel.IsOpen());

    const int perPage = printer.height() / QFontMetrics(font, &printer).lineSpacing();
    // The expected page count is the ceiling of lines over lines per page; for instance, if 50
    // lines fit a page, 120 lines give (120 + 49) / 50 = 3 pages.
    QCOMPARE(channel.PagesBegun(), (lines + perPage - 1) / perPage);
    QCOMPARE(PdfLines(pdf, AdvanceInPoints(font, printer)), written);
}

void TPrinterTextTest::writingWithoutJobRaises()
{
    // No Rewrite has begun a job, so WriteLine must fail with FileNotOpen rather than print.
    QPrinter printer;
    TPrinterText channel(printer);
    try {
        channel.WriteLine(QStringLiteral("x"));
        QFAIL("no exception");
    } catch (const EInOutError &error) {
        QCOMPARE(error.ErrorCode(), EInOutError::FileNotOpen);
    }
    channel.Close(); // closing a channel that is not open does nothing
}

void TPrinterTextTest::unwritableOutputRaisesAndStaysClosed()
{
    QTemporaryDir dir;
    QPrinter printer;
    // The folder does not exist, so Rewrite cannot open the output; the test expects an
    // EInOutError, the channel still closed, and the printer not left Active.
    printer.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    TPrinterText channel(printer);
    QVERIFY_THROWS_EXCEPTION(EInOutError, channel.Rewrite());
    QVERIFY(!channel.IsOpen());
    QVERIFY(printer.printerState() != QPrinter::Active);
}

QTEST_MAIN(TPrinterTextTest)
#include "TPrinterTextTest.moc"
