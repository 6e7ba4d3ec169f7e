/*
 * Owns one TKXVViewer window through a QPointer, so each method does nothing, and Open returns
 * false, once something else has destroyed the window.
 */
#include <Orbalog/TFileViewer.h>

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/private/TComponentWindow.h>

namespace Orbalog {

TFileViewer::TFileViewer(QObject *AOwner)
    : TComponent(AOwner)
    , FViewerForm(new TKXVViewer(this))
{}

TFileViewer::~TFileViewer()
{
    if (FViewerForm)
        DisposeWindow(FViewerForm.data());
}

TKXVViewer *TFileViewer::ViewerForm() const
{
    return FViewerForm.data();
}

void TFileViewer::Show()
{
    if (FViewerForm)
        FViewerForm->setVisible(true);
}

bool TFileViewer::Open(const QString &FileName)
{
    return FViewerForm && FViewerForm->OpenFile(FileName);
}

void TFileViewer::Hide()
{
    if (FViewerForm)
        FViewerForm->setVisible(false);
}

} // namespace Orbalog
