// Palette registration and the package's resources: Register() puts the four
// components on the page "QEL" in one call and in order; each has its bitmap
// (24 x 24, 4 bits per pixel, uncompressed, the standard 16 colours, an olive
// frame, the bottom-left pixel olive), which the committed files hold exactly
// as the generator draws them; DESCRIPTION and PACKAGEINFO.

#include <Orbalog/Exception.h>
#include <Orbalog/Package.h>
#include <Orbalog/TFileViewer.h>
#include <Orbalog/TFileViewerHost.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TPaletteRegistry.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/TWatchTracingHost.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Orbalog;

namespace {

// Palette order of the four components, the same order registerPutsFourComponentsOnQel expects
// from Register; each name is also the resource name of that component's bitmap.
const QStringList BitmapNames{"TTRACING", "TWATCHTRACING", "TORBALOG", "TFILEVIEWER"};

// A resource that cannot be opened gives an empty array, so any comparison with expected bytes
// fails instead of the test stopping.
QByteArray Resource(const QString &Name)
{
    QFile file(PackageResourcePath(Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// BMP header fields are little-endian; the caller must keep Offset + 4 within the array.
quint32 U32(const QByteArray &Bytes, int Offset)
{
    return qFromLittleEndian<quint32>(Bytes.constData() + Offset);
}

quint16 U16(const QByteArray &Bytes, int Offset)
{
    return qFromLittleEndian<quint16>(Bytes.constData() + Offset);
}

// The colour index of pixel (x, y), y counted from the top, of a 24 x 24
// bitmap at 4 bits per pixel stored bottom-up.
int PixelIndex(const QByteArray &Bmp, int x, int y)
{
    // Rows are stored bottom-up, so the top row y = 0 is the last stored row, 23.
    const int row = 23 - y;
    // The word at offset 10 is where the pixel data starts; a row of 24 pixels at 4 bits is 12
    // bytes, already a multiple of 4, so rows need no padding. For x = 5, y = 0 this reads byte
    // start + 23 * 12 + 2.
    const uchar byte = uchar(Bmp[int(U32(Bmp, 10)) + row * 12 + x / 2]);
    // The high nibble holds the left, even-numbered pixel of each pair.
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

} // namespace

class TPaletteRegistryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerPutsFourComponentsOnQel();
    void classNames();
    void registrationNeedsACollectingRegistry();
    void collectGivesThePreviousRegistryBack();
    void bitmapFiles_data();
    void bitmapFiles();
    void paletteBitmapsHideTheFrame();
    void generatorGivesTheCommittedFiles();
    void description();
    void packageInfo();
};

void TPaletteRegistryTest::registerPutsFourComponentsOnQel()
{
    TPaletteRegistry palette;
    // Collect makes this palette the collecting registry while Register runs, so
    // RegisterComponents has somewhere to put its page.
    palette.Collect(Register);
    QCOMPARE(palette.Pages().size(), 1); // exactly one RegisterComponents call
    const TPalettePage &page = palette.Pages().front();
    QCOMPARE(page.Name, QStringLiteral("QEL"));
    QCOMPARE(page.Classes.size(), 4);
    const QMetaObject *classes[] = {&TTracing::staticMetaObject, &TWatchTracing::staticMetaObject,
                                    &TOrbalog::staticMetaObject, &TFileViewer::staticMetaObject};
    const QMetaObject *hosts[] = {&TTracingHost::staticMetaObject, &TWatchTracingHost::staticMetaObject,
                                  &TOrbalogHost::staticMetaObject, &TFileViewerHost::staticMetaObject};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(page.Classes[i].Class, classes[i]);
        QCOMPARE(page.Classes[i].HostClass, hosts[i]);
        QCOMPARE(page.Classes[i].BitmapName(), BitmapNames[i]);
        // Each class's CreateHost is asked for a designing host with no parent; unique_ptr deletes
        // it at the end of the iteration.
        std::unique_ptr<QWidget> host(page.Classes[i].CreateHost(nullptr, true));
        QCOMPARE(host->metaObject(), hosts[i]);
    }
    // Once Collect returns, no registry is left collecting.
    QCOMPARE(TPaletteRegistry::Collecting(), nullptr);
}

void TPaletteRegistryTest::classNames()
{
    const TComponentClass watch = ClassOf<TWatchTracing>();
    QCOMPARE(watch.Name(), QStringLiteral("TWatchTracing"));
    QCOMPARE(watch.HostName(), QStringLiteral("Orbalog::TWatchTracingHost"));
    QCOMPARE(watch.HostInclude(), QStringLiteral("<Orbalog/TWatchTracingHost.h>"));
    QCOMPARE(watch.BitmapName(), QStringLiteral("TWATCHTRACING"));
}

void TPaletteRegistryTest::registrationNeedsACollectingRegistry()
{
    try {
        // Outside any Collect, Register must raise with the message checked below, not add
        // components anywhere.
        Register();
        QFAIL("registered with no palette collecting");
    } catch (const Exception &error) {
        QCOMPARE(QString::fromStdString(error.Message()), QStringLiteral("Invalid component registration"));
    }
}

// A registry collecting inside another's collection, and one whose Register
// raises, leave the outer one collecting again.
void TPaletteRegistryTest::collectGivesThePreviousRegistryBack()
{
    // Static, so the capture-less lambdas below can reach the inner registry.
    static TPaletteRegistry *inner;
    TPaletteRegistry outer;
    TPaletteRegistry innerRegistry;
    inner = &innerRegistry;
    outer.Collect([] {
        // When the inner collection ends, the outer one must be collecting again, or the
        // RegisterComponents call below would go astray.
        inner->Collect(Register);
        try {
            // A collection that raises must restore the previous registry too; the exception is
            // swallowed so the outer lambda can go on.
            inner->Collect([] { throw Exception("failed"); });
        } catch (const Exception &) {}
        RegisterComponents(QStringLiteral("Outer"), {ClassOf<TFileViewer>()});
    });
    // Only Register's single page reaches the inner registry; the raising collection adds none.
    QCOMPARE(innerRegistry.Pages().size(), 1);
    QCOMPARE(outer.Pages().size(), 1);
    QCOMPARE(outer.Pages().front().Name, QStringLiteral("Outer"));
    QCOMPARE(TPaletteRegistry::Collecting(), nullptr);
}

void TPaletteRegistryTest::bitmapFiles_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : BitmapNames)
        QTest::newRow(qPrintable(name)) << name;
}

// The bytes of each embedded bitmap: a device-independent bitmap with its
// headers, the standard palette and an olive frame all round.
void TPaletteRegistryTest::bitmapFiles()
{
    QFETCH(QString, name);
    const QByteArray bmp = Resource(name);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(U32(bmp, 2), quint32(bmp.size()));
    QCOMPARE(U32(bmp, 14), 40u); // information header
    QCOMPARE(qint32(U32(bmp, 18)), 24); // width
    QCOMPARE(qint32(U32(bmp, 22)), 24); // height, bottom-up
    QCOMPARE(U16(bmp, 26), quint16(1)); // planes
    QCOMPARE(U16(bmp, 28), quint16(4)); // bits per pixel
    QCOMPARE(U32(bmp, 30), 0u); // uncompressed
    // 14 bytes of file header, 40 of information header and 16 palette entries of 4 bytes give
    // 118.
    QCOMPARE(U32(bmp, 10), 14u + 40 + 64); // pixels after 16 palette entries
    // 118 bytes of headers and palette plus 24 rows of 12 bytes give 406.
    QCOMPARE(bmp.size(), 14 + 40 + 64 + 24 * 12);

    // The standard 16 colours, in red, green, blue order; the file stores each entry blue first,
    // hence the reversed indexes below.
    static const uchar standard[16][3] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    for (int i = 0; i < 16; ++i) {
        // The palette starts at 54, right after both headers.
        const int at = 54 + 4 * i; // blue, green, red, reserved
        QCOMPARE(uchar(bmp[at + 2]), standard[i][0]);
        QCOMPARE(uchar(bmp[at + 1]), standard[i][1]);
        QCOMPARE(uchar(bmp[at]), standard[i][2]);
    }

    // Palette entry 3 is (128, 128, 0).
    constexpr int Olive = 3;
    QCOMPARE(PixelIndex(bmp, 0, 23), Olive); // bottom-left
    int insideColours = 0;
    QSet<int> seen;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // The frame is the outermost ring of pixels, one pixel wide.
            const bool frame = x == 0 || y == 0 || x == 23 || y == 23;
            const int index = PixelIndex(bmp, x, y);
            if (frame)
                QVERIFY2(index == Olive, qPrintable(QStringLiteral("frame pixel %1,%2").arg(x).arg(y)));
            else if (!seen.contains(index))
                seen.insert(index), ++insideColours;
        }
    }
    // Olive never appears inside, so turning the bottom-left colour transparent removes only the
    // frame.
    QVERIFY(!seen.contains(Olive));
    QVERIFY(seen.contains(0)); // black footprints on every picture
    QVERIFY(insideColours >= 3);

    // Qt reads it as the same picture.
    const QImage image = QImage::fromData(bmp, "BMP");
    QCOMPARE(image.size(), QSize(24, 24));
    // Qt must place the bottom-left pixel at row 23, confirming the rows are read bottom-up.
    QCOMPARE(image.pixelColor(0, 23), QColor(128, 128, 0));
}

// The palette shows the picture without its frame: the bottom-left colour
// is transparent, the rest opaque.
void TPaletteRegistryTest::paletteBitmapsHideTheFrame()
{
    TPaletteRegistry palette;
    palette.Collect(Register);
    for (const TComponentClass &component : palette.Pages().front().Classes) {
        // Converted to ARGB32 so that alpha can be read per pixel.
        const QImage image = component.Bitmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(24, 24));
        QCOMPARE(image.pixelColor(0, 23).alpha(), 0);
        // A pixel from the middle of the top edge, to show the whole frame is transparent and not
        // only the corner.
        QCOMPARE(image.pixelColor(12, 0).alpha(), 0);
        for (int y = 1; y < 23; ++y) {
            for (int x = 1; x < 23; ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 255);
        }
    }
}

void TPaletteRegistryTest::generatorGivesTheCommittedFiles()
{
    QTemporaryDir out;
    QProcess generator;
    // The generator writes its files into the temporary directory given as its one argument.
    generator.start(QStringLiteral(ORBALOG_RESOURCE_GENERATOR), {out.path()});
    // waitForFinished returns false if the process has not finished within its default timeout.
    QVERIFY(generator.waitForFinished());
    QCOMPARE(generator.exitCode(), 0);
    for (const QString &file : BitmapNames + QStringList{"DESCRIPTION"}) {
        // The bitmaps carry a .bmp suffix on disk, DESCRIPTION none; Resource takes the names
        // without it.
        const QString suffix = file == QLatin1String("DESCRIPTION") ? QString() : QStringLiteral(".bmp");
        QFile drawn(out.filePath(file + suffix));
        QFile committed(QStringLiteral(ORBALOG_RESOURCE_DIR "/") + file + suffix);
        QVERIFY(drawn.open(QIODevice::ReadOnly));
        QVERIFY(committed.open(QIODevice::ReadOnly));
        const QByteArray bytes = drawn.readAll();
        QCOMPARE(bytes, committed.readAll());
        // The bytes the generator draws must match both the committed file and the copy embedded
        // in the library.
        QCOMPARE(bytes, Resource(file)); // and the library embeds them
    }
}

void TPaletteRegistryTest::description()
{
    const QByteArray bytes = Resource(QStringLiteral("DESCRIPTION"));
    // "Orbalog Tracer Components" is 25 characters; at two bytes each, with a two-byte terminator,
    // that is 52 bytes.
    QCOMPARE(bytes.size(), 26 * 2); // 25 UTF-16 characters and a zero
    QCOMPARE(bytes.right(2), QByteArray(2, '\0'));
    QCOMPARE(PackageDescription(), QStringLiteral("Orbalog Tracer Components"));
}

void TPaletteRegistryTest::packageInfo()
{
    const QJsonObject info = PackageInfo();
    QCOMPARE(info.value(QStringLiteral("Package")).toString(), QStringLiteral("Orbalog"));
    QStringList required;
    for (const QJsonValue &module : info.value(QStringLiteral("Requires")).toArray())
        required << module.toString();
    QCOMPARE(required, (QStringList{"Qt6::Core", "Qt6::Gui", "Qt6::PrintSupport", "Qt6::Widgets"}));
    const QJsonObject contains = info.value(QStringLiteral("Contains")).toObject();
    // QJsonObject::keys returns its keys sorted, so this order holds whatever order the JSON was
    // written in.
    QCOMPARE(contains.keys(), (QStringList{"Orbalog::Core", "Orbalog::Widgets"}));
    QCOMPARE(contains.value(QStringLiteral("Orbalog::Core")).toArray(), (QJsonArray{"platform", "engine", "text"}));
    // For Widgets only the presence of "package" is checked, not the whole list.
    QVERIFY(contains.value(QStringLiteral("Orbalog::Widgets")).toArray().contains(QStringLiteral("package")));
}

QTEST_MAIN(TPaletteRegistryTest)
#include "TPaletteRegistryTest.moc"
