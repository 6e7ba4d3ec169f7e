#include <Orbalog/TQELTraceOptions.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/DesignFont.h>
#include <Orbalog/private/ProductIcon.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TraceSettings.h>

#include "ui_TQELTraceOptions.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScreen>
#include <QStyle>
#include <QTabBar>

namespace Orbalog {

TQELTraceOptions *QELTraceOptions = nullptr;

const char *const TQELTraceOptions::Caption = "Orbalog Options";

namespace {

// The background of an edit or a spin edit, enabled or not. On the fixed
// silver the text is fixed too, dark enough to read (a dark palette's light
// text would not be); on the window colour it is the palette's own.
void Paint(QWidget *Control, const QColor &Colour)
{
    const bool silver = Colour == TQELTraceOptions::SilverColour();
    QPalette palette = Control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Colour);
        const QColor text = !silver                       ? QApplication::palette().color(group, QPalette::Text)
                            : group == QPalette::Disabled ? QColor(64, 64, 64)
                                                          : QColor(Qt::black);
        palette.setColor(group, QPalette::Text, text);
    }
    Control->setPalette(palette);
}

void LimitCharacters(QSpinBox *Spin, int Count)
{
    if (auto *edit = Spin->findChild<QLineEdit *>())
        edit->setMaxLength(Count);
}

} // namespace

TQELTraceOptions::TQELTraceOptions(QWidget *AOwner)
    : QDialog(AOwner)
    , FUi(std::make_unique<Ui::TQELTraceOptions>())
    , FOwnRunner(std::make_unique<TDialogRunner>())
    , FRunner(FOwnRunner.get())
{
    FUi->setupUi(this);
    TakeDesignedComponents();
    ApplyDesign();
    ConnectRules();
}

TQELTraceOptions::~TQELTraceOptions()
{
    if (QELTraceOptions == this)
        QELTraceOptions = nullptr;
}

QColor TQELTraceOptions::WindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor TQELTraceOptions::SilverColour()
{
    return QColor(192, 192, 192);
}

void TQELTraceOptions::SetDialogRunner(TDialogRunner *Runner)
{
    FRunner = Runner ? Runner : FOwnRunner.get();
}

void TQELTraceOptions::TakeDesignedComponents()
{
    Ui::TQELTraceOptions &ui = *FUi;
    OKBtn = ui.OKBtn;
    CancelBtn = ui.CancelBtn;
    OtionsTabs = ui.OtionsTabs;
    Label1 = ui.Label1;
    Label4 = ui.Label4;
    TraceLevel = ui.TraceLevel;
    WatchLevel = ui.WatchLevel;
    ShowStartup = ui.ShowStartup;
    Label3 = ui.Label3;
    SaveOnError = ui.SaveOnError;
    AutoReset = ui.AutoReset;
    MaxSizeTrace = ui.MaxSizeTrace;
    AutoRestart = ui.AutoRestart;
    AutoFallBack = ui.AutoFallBack;
    FallBackLevel = ui.FallBackLevel;
    Label5 = ui.Label5;
    FallBackLine = ui.FallBackLine;
    Label2 = ui.Label2;
    RestartLevel = ui.RestartLevel;
    DisableTracing = ui.DisableTracing;
    DisableDate = ui.DisableDate;
    CommitAlways = ui.CommitAlways;
}

void TQELTraceOptions::ApplyDesign()
{
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(ProductIcon());
    setFixedSize(330, 133);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Every caption within the width it was designed with.
    FitDesignFont(this, true, [this] {
        for (QWidget *caption : OtionsTabs->findChildren<QWidget *>()) {
            if ((qobject_cast<QLabel *>(caption) || qobject_cast<QCheckBox *>(caption))
                && caption->sizeHint().width() > caption->width())
                return false;
        }
        return true;
    });
    // Tab captions in the regular weight and the button-text colour.
    QTabBar *tabs = OtionsTabs->tabBar();
    tabs->setFont(DesignFont(false, font().pixelSize()));
    QPalette tabPalette = tabs->palette();
    tabPalette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ButtonText));
    tabs->setPalette(tabPalette);

    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Each spin edit offers the range the settings table gives, and holds no
    // more digits than its largest value has (the number of lines counts in
    // 16 bits in the tracer: no more than it can keep).
    for (const TTraceSetting &setting : TraceSettings()) {
        auto *spin = setting.Field ? findChild<QSpinBox *>(QLatin1String(setting.Field)) : nullptr;
        if (spin == nullptr)
            continue;
        spin->setRange(setting.Min, setting.Max);
        LimitCharacters(spin, int(QString::number(setting.Max).size()));
    }

    for (QWidget *edit : {static_cast<QWidget *>(TraceLevel), static_cast<QWidget *>(WatchLevel)})
        Paint(edit, WindowColour());
    for (QWidget *edit : {static_cast<QWidget *>(MaxSizeTrace), static_cast<QWidget *>(FallBackLevel),
                          static_cast<QWidget *>(FallBackLine), static_cast<QWidget *>(RestartLevel),
                          static_cast<QWidget *>(DisableDate)})
        Paint(edit, SilverColour());

    OtionsTabs->setCurrentIndex(0);
    OtionsTabs->setFocus();
    // In the centre of the screen rather than over the window that runs it.
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TQELTraceOptions::ConnectRules()
{
    connect(AutoReset, &QCheckBox::toggled, this, [this] { AutoResetClick(AutoReset); });
    connect(AutoFallBack, &QCheckBox::toggled, this, [this] { AutoFallBackClick(AutoFallBack); });
    connect(AutoRestart, &QCheckBox::toggled, this, [this] { AutoRestartClick(AutoRestart); });
    connect(DisableTracing, &QCheckBox::toggled, this, [this] { DisableTracingClick(DisableTracing); });
    DisableDate->installEventFilter(this);
}

// ---- the rules of the dependent controls ------------------------------------

void TQELTraceOptions::AutoResetClick(QObject *)
{
    const bool ticked = AutoReset->isChecked();
    MaxSizeTrace->setEnabled(ticked);
    SaveOnError->setEnabled(ticked);
    Paint(MaxSizeTrace, ticked ? WindowColour() : SilverColour());
    if (!ticked)
        SaveOnError->setChecked(false);
}

// The restart level is enabled with its group but coloured by its own box.
void TQELTraceOptions::AutoFallBackClick(QObject *)
{
    const bool ticked = AutoFallBack->isChecked();
    FallBackLine->setEnabled(ticked);
    FallBackLevel->setEnabled(ticked);
    AutoRestart->setEnabled(ticked);
    RestartLevel->setEnabled(ticked);
    const QColor colour = ticked ? WindowColour() : SilverColour();
    Paint(FallBackLevel, colour);
    Paint(FallBackLine, colour);
    if (!ticked) {
        AutoRestart->setChecked(false);
        Paint(RestartLevel, SilverColour());
    }
}

void TQELTraceOptions::AutoRestartClick(QObject *)
{
    Paint(RestartLevel, AutoRestart->isChecked() ? WindowColour() : SilverColour());
}

void TQELTraceOptions::DisableTracingClick(QObject *)
{
    const bool ticked = DisableTracing->isChecked();
    DisableDate->setEnabled(ticked);
    Paint(DisableDate, ticked ? WindowColour() : SilverColour());
}

// ---- the date check ---------------------------------------------------------

void TQELTraceOptions::DisableDateExit(QObject *)
{
    const QString text = DisableDate->text();
    FDate = StrToDate(text.toStdString());
    if (Orbalog::Date() > FDate)
        throw EConvertError(text.toStdString() + " is not a valid Date");
    DisableDate->setText(QString::fromStdString(DateToStr(FDate)));
}

// The focus leaving the date edit for another control of the dialog runs
// the check; the dialog losing the focus to another window does not.
bool TQELTraceOptions::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == DisableDate && Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FRunner->Guard(this, [this] { DisableDateExit(DisableDate); });
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace Orbalog
