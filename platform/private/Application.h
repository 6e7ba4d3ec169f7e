#pragma once

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <functional>

class QObject;

namespace Orbalog {

// The application's title: the Qt application's display name (its name when
// no display name is set); empty without an application object. Exported for
// the widgets library; the header is not installed.
ORBALOG_CORE_EXPORT QString ApplicationTitle();

// Calls End, once, when the application object starts to go, unless Context
// is destroyed before: the first thing the application's destructor does,
// while its windows, style and platform are all still there, whether or not
// exec() ever ran. What a component owned by the application object (or a
// function-static) holds would otherwise be torn down after the application:
// a window then crashes Qt, a thread finds no event dispatcher. Does
// nothing without an application object, or off the application's thread
// (whose objects end with their own thread).
// Asked again for the same Context, the newest End replaces the one before.
ORBALOG_CORE_EXPORT void AtApplicationEnd(QObject *Context, std::function<void()> End);

} // namespace Orbalog
