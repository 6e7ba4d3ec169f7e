#pragma once
// The package a form designer installs: Register() puts the four components
// on the palette page "QEL", and the package's resources (a bitmap for each
// component, its display name and its package information) travel with the
// library.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QJsonObject>
#include <QString>

namespace Orbalog {

/// The palette page of the package's components.
inline constexpr char PalettePageName[] = "QEL";

/// Registers TTracing, TWatchTracing, TOrbalog and TFileViewer, in that order,
/// on the palette page "QEL" of the registry collecting (TPaletteRegistry):
/// one call to RegisterComponents. GUI thread.
ORBALOG_WIDGETS_EXPORT void Register();

/// The resource path of a package resource by its name: the bitmaps
/// "TTRACING", "TWATCHTRACING", "TORBALOG" and "TFILEVIEWER", "DESCRIPTION"
/// and "PACKAGEINFO".
ORBALOG_WIDGETS_EXPORT QString PackageResourcePath(const QString &Name);

/// The package's display name, read from "DESCRIPTION" (UTF-16 with a
/// terminating zero).
ORBALOG_WIDGETS_EXPORT QString PackageDescription();

/// "PACKAGEINFO": the Qt modules the package requires ("Requires") and the
/// library's own modules it contains ("Contains").
ORBALOG_WIDGETS_EXPORT QJsonObject PackageInfo();

} // namespace Orbalog
