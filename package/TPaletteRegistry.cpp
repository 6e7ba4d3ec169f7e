#include <Orbalog/TPaletteRegistry.h>

#include <Orbalog/Exception.h>
#include <Orbalog/Package.h>
#include <Orbalog/private/ProductIcon.h>

#include <QBitmap>
#include <QImage>
#include <QMetaObject>

namespace Orbalog {

namespace {

TPaletteRegistry *CurrentRegistry = nullptr;

QString Unqualified(const char *ClassName)
{
    const QString name = QString::fromLatin1(ClassName);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

QString TComponentClass::Name() const
{
    return Unqualified(Class->className());
}

QString TComponentClass::HostName() const
{
    return QString::fromLatin1(HostClass->className());
}

// Public headers are included as <Orbalog/Name.h>, Name being the class's.
QString TComponentClass::HostInclude() const
{
    return QStringLiteral("<Orbalog/%1.h>").arg(Unqualified(HostClass->className()));
}

QString TComponentClass::BitmapName() const
{
    return Name().toUpper();
}

// A palette bitmap's bottom-left pixel gives the colour shown as transparent:
// the olive frame round each picture.
QPixmap TComponentClass::Bitmap() const
{
    const QImage image(PackageResourcePath(BitmapName()));
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return pixmap;
}

// A screen of twice the density shows each pixel as a square of four, not
// a smoothed enlargement.
QIcon TComponentClass::Icon() const
{
    return PixelArtIcon(Bitmap());
}

TPaletteRegistry::TPaletteRegistry() = default;

TPaletteRegistry::~TPaletteRegistry()
{
    if (CurrentRegistry == this)
        CurrentRegistry = nullptr;
}

void TPaletteRegistry::Collect(void (*RegisterProc)())
{
    struct Restore
    {
        TPaletteRegistry *Previous;
        ~Restore() { CurrentRegistry = Previous; }
    } restore{CurrentRegistry};
    CurrentRegistry = this;
    RegisterProc();
}

void TPaletteRegistry::RegisterComponents(const QString &Page, std::initializer_list<TComponentClass> Classes)
{
    FPages.append(TPalettePage{Page, QList<TComponentClass>(Classes)});
}

TPaletteRegistry *TPaletteRegistry::Collecting()
{
    return CurrentRegistry;
}

void RegisterComponents(const QString &Page, std::initializer_list<TComponentClass> Classes)
{
    if (!CurrentRegistry)
        throw Exception("Invalid component registration");
    CurrentRegistry->RegisterComponents(Page, Classes);
}

} // namespace Orbalog
