#pragma once
// A memory barrier one thread puts every thread of the process through at
// once, so that the others need none of their own. The system's
// implementation lives in platform/posix/ProcessBarrier.cpp.

#include <Orbalog/OrbalogCoreExport.h>

namespace Orbalog {

// Readies the process for such barriers and tries one; false when the
// system has none or refuses them (a sandbox filtering system calls).
ORBALOG_CORE_EXPORT bool EnableProcessBarrier() noexcept;

// Puts every running thread of the process through a full memory barrier;
// false when the system refused it.
ORBALOG_CORE_EXPORT bool ProcessBarrier() noexcept;

} // namespace Orbalog
