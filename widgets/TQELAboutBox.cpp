/*
 * Builds the about dialog from its designer form, copies the form's widgets into named members,
 * and restyles them in ApplyDesign to a fixed size and fixed fonts. Execute creates a box,
 * publishes it in QELAboutBox while it runs, and deletes it afterwards.
 */
#include <Orbalog/TQELAboutBox.h>

#include <Orbalog/private/ProductIcon.h>

#include "ui_TQELAboutBox.h"

#include <QPointer>
#include <QScopeGuard>
#include <QStyle>

namespace Orbalog {

// Non-null only while Execute runs a box.
TQELAboutBox *QELAboutBox = nullptr;

namespace {

QFont DesignFont(int PixelSize, bool Italic)
{
    QFont font;
    // Falls back to the generic family where the first is missing.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPixelSize(PixelSize);
    font.setBold(true);
    font.setItalic(Italic);
    return font;
}

void Colour(QLabel *Label, const QColor &Colour)
{
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}

} // namespace

TQELAboutBox::TQELAboutBox(QWidget *AOwner)
    : QDialog(AOwner)
    , FUi(new Ui::TQELAboutBox)
{
    FUi->setupUi(this);
    Panel1 = FUi->Panel1;
    OKButton = FUi->OKButton;
    ProgramIcon = FUi->ProgramIcon;
    ProductName = FUi->ProductName;
    Version = FUi->Version;
    Copyright = FUi->Copyright;
    Comments = FUi->Comments;
    Shadow = FUi->Shadow;
    Label1 = FUi->Label1;
    ApplyDesign();
}

TQELAboutBox::~TQELAboutBox()
{
    delete FUi;
}

void TQELAboutBox::ApplyDesign()
{
    QFont system;
    system.setFamilies({QStringLiteral("System"), QStringLiteral("Sans Serif")});
    system.setPixelSize(13);
    setFont(system);
    setFixedSize(298, 171);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProductIcon());

    Panel1->setLineWidth(1);
    ProgramIcon->setPixmap(ProductPixmap(devicePixelRatio()));
    // Both titles are transparent so the dark-red Shadow shows under the red ProductName, which is
    // raised above it.
    for (QLabel *title : {Shadow, ProductName}) {
        title->setFont(DesignFont(13, true));
        title->setAttribute(Qt::WA_TranslucentBackground);
        title->setAutoFillBackground(false);
    }
    Colour(Shadow, QColor(128, 0, 0));
    Colour(ProductName, Qt::red);
    ProductName->raise();
    // The title keeps its red, readable on a light and a dark background;
    // the other lines take the palette's text colour (black in a light one).
    for (QLabel *line : {Version, Copyright, Comments})
        line->setFont(DesignFont(11, false));
    Version->adjustSize();

    OKButton->setFont(DesignFont(11, false));
    OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    OKButton->setAutoDefault(true);
    OKButton->setFocus();
}

void TQELAboutBox::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Given again on each show, so the OK button has the focus every time the box appears.
    OKButton->setFocus();
}

void TQELAboutBox::Execute(QWidget *Owner, const std::function<void(QDialog &)> &Run)
{
    // A QPointer, so a box deleted while Run executes leaves null, and the guard's delete then
    // does nothing.
    QPointer<TQELAboutBox> box = new TQELAboutBox(Owner);
    QELAboutBox = box;
    // Runs on every exit, even when Run throws.
    auto release = qScopeGuard([&box] {
        QELAboutBox = nullptr;
        delete box.data();
    });
    // Run, when given, decides how the box is shown; otherwise the box runs modally.
    if (Run)
        Run(*box);
    else
        box->exec();
}

} // namespace Orbalog
