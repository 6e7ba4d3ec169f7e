#pragma once
// The file viewer component on a form: a non-visual host (TComponentHost)
// that owns a TFileViewer, which publishes no property. On a compiled form:
//
//     ui.fileViewer->Component()->Show();

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponentHost.h>
#include <Orbalog/TFileViewer.h>
#include <Orbalog/TPaletteRegistry.h>

namespace Orbalog {

/// The file viewer component on a form: a non-visual host that owns a
/// TFileViewer. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TFileViewerHost : public TComponentHost
{
    Q_OBJECT

public:
    /// A host in Parent with a new file viewer component; Designing for a form being designed.
    explicit TFileViewerHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TFileViewerHost() override;

    /// The file viewer component, owned by the host.
    TFileViewer *Component() const { return FViewer; }

private:
    TFileViewer *FViewer;
};

/// TFileViewerHost holds a TFileViewer on a form.
template<>
struct THostOf<TFileViewer>
{
    using Type = TFileViewerHost; ///< The host.
};

} // namespace Orbalog
