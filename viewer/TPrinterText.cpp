/*
 * Prints plain text lines down the page through a QPainter on a QPrinter, starting a new page when
 * the next line would not fit. Rewrite must open the job before SetFont or WriteLine, which throw
 * otherwise. Close ends the job and throws on failure, while the destructor ends it without
 * throwing.
 */
#include <Orbalog/private/TPrinterText.h>

#include <Orbalog/Exception.h>

#include <QFontMetrics>
#include <QPrinter>

#include <algorithm>
#include <cerrno>

namespace Orbalog {

namespace {

[[noreturn]] void Fail(const char *What)
{
    throw EInOutError(EIO, std::string("Printer: ") + What);
}

} // namespace

TPrinterText::TPrinterText(QPrinter &Printer)
    : FPrinter(Printer)
{}

TPrinterText::~TPrinterText()
{
    CloseQuietly();
}

void TPrinterText::RequireOpen() const
{
    if (!IsOpen())
        throw EInOutError(EInOutError::FileNotOpen, "Printer: no print job is open");
}

void TPrinterText::Rewrite()
{
    // A job that is already open is finished first, so its failure is thrown before a new job
    // begins.
    if (IsOpen())
        Close();
    if (!FPainter.begin(&FPrinter))
        Fail("unable to begin the print job");
    FY = 0;
    FPages = 1;
    FPageHasLines = false;
    SetFont(FPainter.font());
}

void TPrinterText::SetFont(const QFont &Font, const QColor &Colour)
{
    RequireOpen();
    FPainter.setFont(Font);
    FPainter.setPen(Colour);
    const QFontMetrics metrics(FPainter.font(), &FPrinter);
    // The height is at least 1, so each line moves FY down.
    FLineHeight = std::max(1, metrics.lineSpacing());
    FAscent = metrics.ascent();
}

void TPrinterText::WriteLine(const QString &Line)
{
    RequireOpen();
    // A page breaks only once it holds a line, so a line taller than the page still prints. With
    // height 1000, line height 20 and FY 990, 1010 > 1000 starts a new page.
    if (FPageHasLines && FY + FLineHeight > FPrinter.height()) {
        if (!FPrinter.newPage())
            Fail("unable to begin a new page");
        ++FPages;
        FY = 0;
        FPageHasLines = false;
    }
    // FY is the line's top; the text is drawn on its baseline, one ascent lower.
    FPainter.drawText(0, FY + FAscent, Line);
    FY += FLineHeight;
    FPageHasLines = true;
    if (FPrinter.printerState() == QPrinter::Error)
        Fail("unable to write to the print job");
}

void TPrinterText::Close()
{
    if (!IsOpen())
        return;
    // The error state is read before end(), which closes the job.
    const bool aborted = FPrinter.printerState() == QPrinter::Error;
    if (!FPainter.end() || aborted)
        Fail("unable to finish the print job");
}

void TPrinterText::CloseQuietly() noexcept
{
    if (IsOpen())
        FPainter.end();
}

} // namespace Orbalog
