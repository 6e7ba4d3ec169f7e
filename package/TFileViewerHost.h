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

class ORBALOG_WIDGETS_EXPORT TFileViewerHost : public TComponentHost
{
    Q_OBJECT

public:
    explicit TFileViewerHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TFileViewerHost() override;

    TFileViewer *Component() const { return FViewer; }

private:
    TFileViewer *FViewer;
};

template<>
struct THostOf<TFileViewer>
{
    using Type = TFileViewerHost;
};

} // namespace Orbalog
