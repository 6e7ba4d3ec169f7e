#include <Orbalog/TOrbalog.h>

namespace Orbalog {

// Out of line, so the class's vtable and type information live in the library.
TOrbalog::~TOrbalog() = default;

} // namespace Orbalog
