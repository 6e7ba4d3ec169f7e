#pragma once

#include <Orbalog/TDefaultWatchTracing.h>

namespace Orbalog {

/// The watch tracer, as offered on the designer palette: TDefaultWatchTracing
/// under its plain name.
///
///     auto *watch = new Orbalog::TWatchTracing(form);   // fills the form
///     watch->SetWatchLevel(2);
///     watch->StartTrace();
///     watch->Trace(2, "Polling %d", 5);
class ORBALOG_WIDGETS_EXPORT TWatchTracing : public TDefaultWatchTracing
{
    Q_OBJECT

public:
    /// A watch tracer in AOwner (its parent widget), with the default settings, not tracing.
    using TDefaultWatchTracing::TDefaultWatchTracing;
    ~TWatchTracing() override;
};

} // namespace Orbalog
