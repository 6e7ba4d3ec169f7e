#pragma once

#include <Orbalog/TDefaultOrbalog.h>

namespace Orbalog {

// The window tracer component as offered on the designer palette.
class ORBALOG_WIDGETS_EXPORT TOrbalog : public TDefaultOrbalog
{
    Q_OBJECT

public:
    using TDefaultOrbalog::TDefaultOrbalog;
    ~TOrbalog() override;
};

} // namespace Orbalog
