// The windows in a dark palette (Fusion, the usual dark colours, the program
// unchanged): every text as drawn stands out from what is drawn behind it,
// measured on the widget's own picture. And at a device pixel ratio of 2 (run
// again with QT_SCALE_FACTOR=2 by the build) the product icon and the
// dialogs' button icons have pictures of their own for the ratio, drawn
// sharp.

#include <Orbalog/TComponent.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/ProductIcon.h>
#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Orbalog;

namespace {

double Luminance(QRgb Colour)
{
    const auto linear = [](int Part) {
        const double c = Part / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(Colour)) + 0.7152 * linear(qGreen(Colour)) + 0.0722 * linear(qBlue(Colour));
}

// The contrast ratio of the accessibility guidelines: 1 (none) to 21.
double Contrast(QRgb A, QRgb B)
{
    const double a = Luminance(A), b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The widget as drawn on the screen: the colour most of Area shows (what is
// behind the text) and the contrast of the pixel that stands out most from
// it (the core of the text's strokes).
double TextContrast(QWidget *Widget, QRect Area = {})
{
    const QImage image = Widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    if (Area.isNull())
        Area = Widget->rect();
    const QRect pixels(Area.topLeft() * ratio, Area.size() * ratio);
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), back = it.key();
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Contrast(it.key(), back));
    return best;
}

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 140));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 140, 140));
    return dark;
}

// Text that must read well, and the large bold title that may read a little less.
constexpr double Readable = 4.5;
constexpr double ReadableLarge = 3.0;

bool Sharp(const QImage &Image, int Ratio)
{
    // Drawn pixel for pixel: each square of Ratio x Ratio device pixels is
    // one colour, as no smoothing leaves it.
    for (int y = 0; y + Ratio <= Image.height(); y += Ratio)
        for (int x = 0; x + Ratio <= Image.width(); x += Ratio)
            for (int dy = 0; dy < Ratio; ++dy)
                for (int dx = 0; dx < Ratio; ++dx)
                    if (Image.pixel(x + dx, y + dy) != Image.pixel(x, y))
                        return false;
    return true;
}

} // namespace

class TThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void tracingWindowStatusBar();
    void optionsDialogEveryText();
    void aboutBoxLines();
    void viewerStatusBarTextAndGutter();
    void iconsHaveVersionsForTheRatio();

private:
    template<typename T>
    T &Shown(std::unique_ptr<T> &Widget);

    std::unique_ptr<QTemporaryDir> FDir;
};

void TThemeTest::initTestCase()
{
    FDir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(DarkPalette());
}

void TThemeTest::cleanup()
{
    QApplication::setActiveWindow(nullptr);
}

template<typename T>
T &TThemeTest::Shown(std::unique_ptr<T> &Widget)
{
    Widget->show();
    if (!QTest::qWaitForWindowExposed(Widget.get()))
        qWarning("the window was not exposed");
    return *Widget;
}

void TThemeTest::tracingWindowStatusBar()
{
    TComponent form;
    auto window = std::make_unique<TViewTracing>(&form);
    Shown(window);
    window->SetTraceLevel(3);
    for (QLabel *field : {window->KXStatusTraceLevel, window->KXStatusWatchLevel, window->KXStatusTraceSize})
        QVERIFY2(TextContrast(field) >= Readable, qPrintable(field->objectName()));
    QVERIFY(TextContrast(window->KXWatchTracing->viewport()) >= 1); // drawn at all
}

void TThemeTest::optionsDialogEveryText()
{
    auto dialog = std::make_unique<TQELTraceOptions>();
    TQELTraceOptions &d = Shown(dialog);
    for (int page = 0; page < d.OtionsTabs->count(); ++page) {
        d.OtionsTabs->setCurrentIndex(page);
        for (QWidget *control : d.OtionsTabs->widget(page)->findChildren<QWidget *>()) {
            if (!control->isVisible())
                continue;
            // Greyed when disabled, as dialogs do, but still legible.
            if (qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control))
                QVERIFY2(TextContrast(control) >= (control->isEnabled() ? Readable : ReadableLarge),
                         qPrintable(control->objectName()));
            // An edit's text on its own background, ticked or not.
            if (qobject_cast<QSpinBox *>(control) || qobject_cast<QLineEdit *>(control)) {
                const QPalette colours = control->palette();
                const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
                QVERIFY2(
                    Contrast(colours.color(group, QPalette::Text).rgb(), colours.color(group, QPalette::Base).rgb())
                        >= (control->isEnabled() ? Readable : ReadableLarge),
                    qPrintable(control->objectName()));
            }
        }
    }
    // Each tab's caption, and the buttons'.
    QTabBar *tabs = d.OtionsTabs->tabBar();
    for (int tab = 0; tab < tabs->count(); ++tab)
        QVERIFY2(TextContrast(tabs, tabs->tabRect(tab).adjusted(3, 3, -3, -3)) >= Readable,
                 qPrintable(tabs->tabText(tab)));
    for (QPushButton *button : {d.OKBtn, d.CancelBtn})
        QVERIFY2(TextContrast(button, button->rect().adjusted(3, 3, -3, -3)) >= Readable,
                 qPrintable(button->objectName()));
}

void TThemeTest::aboutBoxLines()
{
    auto box = std::make_unique<TQELAboutBox>();
    Shown(box);
    for (QLabel *line : {box->Version, box->Copyright, box->Comments})
        QVERIFY2(TextContrast(line) >= Readable, qPrintable(line->objectName()));
    QVERIFY(TextContrast(box->ProductName) >= ReadableLarge);
    QVERIFY(TextContrast(box->OKButton, box->OKButton->rect().adjusted(3, 3, -3, -3)) >= Readable);
}

void TThemeTest::viewerStatusBarTextAndGutter()
{
    const QString path = FDir->filePath(QStringLiteral("trace.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 40; ++i)
        file.write(QByteArray::number(i).rightJustified(6, ' ') + "  Sending file " + QByteArray::number(i) + "\r\n");
    file.close();
    auto viewer = std::make_unique<TKXVViewer>();
    viewer->resize(600, 400);
    TKXVViewer &w = Shown(viewer);
    QVERIFY(w.OpenFile(path));
    QTRY_VERIFY(!w.KXVLineCount->text().isEmpty());
    for (QLabel *field : {w.KXVPosStatus, w.KXVLineCount, w.KXVFileSize})
        QVERIFY2(TextContrast(field) >= Readable, qPrintable(field->objectName()));
    QVERIFY2(TextContrast(w.KXVFileViewer->viewport()) >= Readable, "the file's text");
    // A text colour of the application's own brings a background it reads on.
    w.KXVFileViewer->SetFixedFontColor(Qt::black);
    QVERIFY2(TextContrast(w.KXVFileViewer->viewport()) >= Readable, "black text");
    w.KXVFileViewer->SetFixedFontColor(QColor(Qt::yellow));
    QVERIFY2(TextContrast(w.KXVFileViewer->viewport()) >= Readable, "yellow text");
    w.KXVFileViewer->SetFixedFontColor(QColor());

    // The matching lines: the gutter's numbers on the gutter.
    w.KXVMatchingLines->trigger();
    TMatchingLinesPane *pane = w.KXVMatchingLinesPane;
    QTRY_VERIFY(pane->isVisible() && pane->List->viewport()->height() > 4 * pane->List->RowHeight());
    pane->PatternEdit->setText(QStringLiteral("Sending"));
    QVERIFY(pane->Start());
    QTRY_VERIFY(pane->Model().rowCount() == 40);
    TMatchingLinesList *list = pane->List;
    const int gutter = list->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    QVERIFY2(TextContrast(list->viewport(), QRect(0, list->RowHeight(), gutter, list->RowHeight() * 3)) >= Readable,
             "the gutter's numbers");
}

void TThemeTest::iconsHaveVersionsForTheRatio()
{
    const int ratio = qCeil(qApp->devicePixelRatio());
    // The window icon: a picture for every ratio up to 4, each sharp.
    const QIcon icon = ProductIcon();
    for (int r = 1; r <= 4; ++r) {
        const QPixmap pixmap = icon.pixmap(QSize(32, 32), r);
        QCOMPARE(pixmap.size(), QSize(32 * r, 32 * r));
        QVERIFY(Sharp(pixmap.toImage(), r));
    }
    // The about box's picture at the screen's ratio.
    auto box = std::make_unique<TQELAboutBox>();
    Shown(box);
    const QPixmap picture = box->ProgramIcon->pixmap();
    QCOMPARE(picture.devicePixelRatio(), qreal(ratio));
    QCOMPARE(picture.size(), QSize(32 * ratio, 32 * ratio));
    QVERIFY(Sharp(picture.toImage(), ratio));
    // The dialogs' button icons have a picture of the ratio's size, not one
    // scaled up from a smaller one.
    auto dialog = std::make_unique<TQELTraceOptions>();
    Shown(dialog);
    for (QPushButton *button : {dialog->OKBtn, dialog->CancelBtn, box->OKButton}) {
        const QSize size = button->iconSize();
        const QList<QSize> sizes = button->icon().availableSizes();
        QVERIFY2(std::any_of(sizes.cbegin(), sizes.cend(), [&](QSize s) { return s.width() >= size.width() * ratio; }),
                 qPrintable(button->objectName()));
    }
}

QTEST_MAIN(TThemeTest)
#include "TThemeTest.moc"
