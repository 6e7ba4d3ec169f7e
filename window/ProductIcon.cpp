#include <Orbalog/private/ProductIcon.h>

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

QPixmap ProductPixmap()
{
    return QPixmap(ProductIconPath());
}

QIcon ProductIcon()
{
    return QIcon(ProductPixmap());
}

} // namespace Orbalog
