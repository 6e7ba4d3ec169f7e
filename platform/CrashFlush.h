#pragma once
// What Orbalog does when the application crashes.
//
// When the first trace file opens, Orbalog installs, once, a handler for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and a std::terminate handler.
// Each writes the buffered records of every live tracer to their files with
// async-signal-safe calls only, then hands over to the handler that was in
// place before (for a signal left to its default action: that action, as if
// Orbalog had not been there). Handlers installed later by the application
// take precedence, as usual; if they chain to the previous one, they reach
// Orbalog's.

#include <Orbalog/OrbalogCoreExport.h>

namespace Orbalog {

/// Keeps Orbalog out of the application's crash handling.
///
/// Called before the first trace file opens, no handler is installed at all;
/// called later, the installed handlers only pass each crash on to the
/// previous ones, so buffered records of a crashing process may be lost.
/// Any thread; it takes effect at once.
ORBALOG_CORE_EXPORT void DisableCrashFlush() noexcept;

} // namespace Orbalog
