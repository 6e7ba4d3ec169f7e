#pragma once

#include <Orbalog/TDefaultOrbalog.h>

namespace Orbalog {

/// The window tracer component, as offered on the designer palette:
/// TDefaultOrbalog under its plain name.
///
///     auto *orbalog = new Orbalog::TOrbalog(this);  // creates the window, hidden
///     orbalog->SetShowOnStart(true);
///     orbalog->StartTrace();                        // settings saved in ORBALOG.INI win
///     orbalog->Trace(1, "Sending file %d", 7);
class ORBALOG_WIDGETS_EXPORT TOrbalog : public TDefaultOrbalog
{
    Q_OBJECT

public:
    /// Creates the tracing window, hidden, unless another component's window exists.
    using TDefaultOrbalog::TDefaultOrbalog;
    ~TOrbalog() override;
};

} // namespace Orbalog
