#include <Orbalog/private/ProductIcon.h>

#include <QtMath>

// The icon's resource registers itself when the library loads; a program
// linked with the static build registers it here, at the first use.
static void RegisterProductIconResource()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ProductIcon);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Orbalog {

QString ProductIconPath()
{
    RegisterProductIconResource();
    return QStringLiteral(":/orbalog/ProductIcon.xpm");
}

QPixmap PixelArt(const QPixmap &Picture, int Ratio)
{
    if (Ratio <= 1 || Picture.isNull())
        return Picture;
    QPixmap scaled = Picture.scaled(Picture.size() * Ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(Ratio);
    return scaled;
}

QIcon PixelArtIcon(const QPixmap &Picture)
{
    QIcon icon;
    for (int ratio = 1; ratio <= 4; ++ratio)
        icon.addPixmap(PixelArt(Picture, ratio));
    return icon;
}

QPixmap ProductPixmap(qreal DevicePixelRatio)
{
    return PixelArt(QPixmap(ProductIconPath()), qCeil(DevicePixelRatio - 0.01));
}

QIcon ProductIcon()
{
    return PixelArtIcon(QPixmap(ProductIconPath()));
}

} // namespace Orbalog
