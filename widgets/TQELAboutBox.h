#pragma once
// The about box: the product's title (with its shadow), version, rights
// notice, maker and contact line beside the product icon, and an OK button.
// It is created for each showing with the calling window as owner, reached
// through QELAboutBox while it is shown, and freed when it closes.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace Ui {
class TQELAboutBox;
}

namespace Orbalog {

/// The about box of the tracing window and the viewer: the product's title,
/// version, rights notice, maker and contact beside the product icon, and an
/// OK button. Shown with Execute. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TQELAboutBox : public QDialog
{
    Q_OBJECT

public:
    /// A box owned by AOwner (its parent); Execute makes, runs and frees one.
    explicit TQELAboutBox(QWidget *AOwner = nullptr);
    ~TQELAboutBox() override;

    /// Creates the box with Owner as its owner, publishes it in QELAboutBox,
    /// runs it modally through Run (exec() when none is given) and frees it.
    static void Execute(QWidget *Owner, const std::function<void(QDialog &)> &Run = {});

    QFrame *Panel1; ///< The frame around the texts and the icon.
    QPushButton *OKButton; ///< Closes the box.
    QLabel *ProgramIcon; ///< The product icon.
    QLabel *ProductName; ///< "Orbalog".
    QLabel *Version; ///< The version.
    QLabel *Copyright; ///< The rights notice.
    QLabel *Comments; ///< The maker.
    QLabel *Shadow; ///< The title's shadow.
    QLabel *Label1; ///< The contact line.

protected:
    void showEvent(QShowEvent *Event) override; ///< Gives the OK button the focus.

private:
    void ApplyDesign();

    Ui::TQELAboutBox *FUi;
};

/// The about box while it is shown; nullptr otherwise.
ORBALOG_WIDGETS_EXPORT extern TQELAboutBox *QELAboutBox;

} // namespace Orbalog
