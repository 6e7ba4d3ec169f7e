#pragma once

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

namespace Orbalog {

// The application's title: the Qt application's display name (its name when
// no display name is set); empty without an application object. Exported for
// the widgets library; the header is not installed.
ORBALOG_CORE_EXPORT QString ApplicationTitle();

} // namespace Orbalog
