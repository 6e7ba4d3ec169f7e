#pragma once

#include <Orbalog/TDefaultTracing.h>

namespace Orbalog {

/// The file tracer, as offered on the designer palette: TDefaultTracing
/// under its plain name (see TTracerEngine for the operations and settings).
///
///     Orbalog::TTracing tracer(this);
///     tracer.FileName = "transfer.log";        // and transfer.ERR beside it
///     tracer.StartTrace();
///     tracer.Trace(1, "Opening %s (%d)", name, attempt);
class ORBALOG_CORE_EXPORT TTracing : public TDefaultTracing
{
    Q_OBJECT

public:
    /// A tracer owned by AOwner, with the default settings, not tracing.
    using TDefaultTracing::TDefaultTracing;
    ~TTracing() override;
};

} // namespace Orbalog
