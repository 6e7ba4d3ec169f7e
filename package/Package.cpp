#include <Orbalog/Package.h>

#include <Orbalog/TFileViewerHost.h>
#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TPaletteRegistry.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TWatchTracingHost.h>

#include <QFile>
#include <QJsonDocument>

// The resources register themselves when the shared library loads (and go
// when it is unloaded); a program linked with the static build registers
// them here, at the first use.
static void RegisterPackageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(OrbalogPackage);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Orbalog {

namespace {

QByteArray ReadResource(const QString &Name)
{
    QFile file(PackageResourcePath(Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void Register()
{
    RegisterComponents(QString::fromLatin1(PalettePageName),
                       {ClassOf<TTracing>(), ClassOf<TWatchTracing>(), ClassOf<TOrbalog>(), ClassOf<TFileViewer>()});
}

QString PackageResourcePath(const QString &Name)
{
    RegisterPackageResources();
    return QStringLiteral(":/orbalog/") + Name;
}

QString PackageDescription()
{
    const QByteArray bytes = ReadResource(QStringLiteral("DESCRIPTION"));
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QJsonObject PackageInfo()
{
    return QJsonDocument::fromJson(ReadResource(QStringLiteral("PACKAGEINFO"))).object();
}

} // namespace Orbalog
