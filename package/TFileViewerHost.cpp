/*
 * Makes the file viewer under the owner ComponentOwner picks and adopts it, so it is designing
 * from its constructor on.
 */
#include <Orbalog/TFileViewerHost.h>

namespace Orbalog {

TFileViewerHost::TFileViewerHost(QWidget *Parent, bool Designing)
    : TComponentHost(Parent, Designing, TKind::NonVisual)
    , FViewer(new TFileViewer(ComponentOwner()))
{
    Adopt(FViewer);
}

TFileViewerHost::~TFileViewerHost() = default;

} // namespace Orbalog
