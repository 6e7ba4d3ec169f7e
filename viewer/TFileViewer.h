#pragma once
// A non-visual component that owns one trace file viewer window for its
// whole life. Show and Hide only change the window's visibility: its file,
// caption, status fields and find text stay while it is hidden.

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponent.h>

#include <QPointer>
#include <QString>

namespace Orbalog {

class TKXVViewer;

/// A non-visual component that owns one trace file viewer window
/// (TKXVViewer) for its whole life. Show and Hide only change the window's
/// visibility: its file, caption, status fields and find text stay while it is
/// hidden. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TFileViewer : public TComponent
{
    Q_OBJECT

public:
    /// A component owned by AOwner; its window is made at once, hidden.
    explicit TFileViewer(QObject *AOwner = nullptr);
    /// Destroys the window with the component.
    ~TFileViewer() override;

    /// Shows the window.
    void Show();
    /// Hides the window.
    void Hide();
    /// Shows FileName in the window (its visibility unchanged), as the window's
    /// open command does once its dialog has chosen the file; false, after
    /// "Unable to open File." with the reason, when it cannot be read.
    bool Open(const QString &FileName);

    /// The window; nullptr once something else has destroyed it.
    TKXVViewer *ViewerForm() const;

private:
    QPointer<TKXVViewer> FViewerForm;
};

} // namespace Orbalog
