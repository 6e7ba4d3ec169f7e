#include <Orbalog/TViewTracing.h>

#include <Orbalog/TComponent.h>
#include <Orbalog/TFileViewer.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/DesignFont.h>
#include <Orbalog/private/ProductIcon.h>
#include <Orbalog/private/TComponentWindow.h>
#include <Orbalog/private/TDialogRunner.h>

#include "ui_TViewTracing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>

namespace Orbalog {

TViewTracing *ViewTracing = nullptr;

const char *const TViewTracing::Caption = "Orbalog";
const char *const TViewTracing::OpenFilter = "Log files(*.LOG)|*.log";

namespace {

constexpr int WatchHeight = 93;
constexpr int StatusHeight = 24;
constexpr int ClientWidth = 333;
constexpr int TraceSizeInterval = 16; // milliseconds

} // namespace

TViewTracing::TViewTracing(QObject *AOwner)
    : QMainWindow(qobject_cast<QWidget *>(AOwner), Qt::Window | Qt::WindowStaysOnTopHint)
    , FRunner(std::make_unique<TDialogRunner>())
{
    SetOwner(AOwner);
    if (IsDesigning(AOwner)) {
        // A form being designed is not built: the window offers a tracer with
        // its constructor's defaults for the component's properties, and no
        // menu, status bar, dialog or viewer.
        FDesignTracer = std::make_unique<TWatchTracing>();
        SetDesigning(FDesignTracer.get(), true); // part of the form being designed
        KXWatchTracing = FDesignTracer.get();
        return;
    }
    FUi = std::make_unique<Ui::TViewTracing>();
    FUi->setupUi(this);
    TakeDesignedComponents();
    ApplyDesign();
    BindTracerEvents();
    ConnectCommands();
}

TViewTracing::~TViewTracing()
{
    if (ViewTracing == this)
        ViewTracing = nullptr;
    // The tracer goes with the form after this body: nothing it does on the
    // way may reach the window any more.
    if (KXWatchTracing) {
        KXWatchTracing->OnTrace.Clear();
        KXWatchTracing->OnLevelChange.Clear();
        KXWatchTracing->OnStart.Clear();
    }
}

void TViewTracing::SetOwner(QObject *AOwner)
{
    if (FOwnerGone)
        disconnect(FOwnerGone);
    FOwner = AOwner;
    QWidget *widget = qobject_cast<QWidget *>(AOwner);
    if (parentWidget() != widget)
        setParent(widget, windowFlags());
    if (AOwner && !widget)
        FOwnerGone = TieWindowToOwner(this, AOwner);
}

void TViewTracing::TakeDesignedComponents()
{
    Ui::TViewTracing &ui = *FUi;
    KXMainMenu = ui.KXMainMenu;
    KXFile = ui.KXFile;
    KXNewFileName = ui.KXNewFileName;
    KXShowViewer = ui.KXShowViewer;
    KXControl = ui.KXControl;
    KXRestart = ui.KXRestart;
    KXStart = ui.KXStart;
    KXStop = ui.KXStop;
    KXShowTrace = ui.KXShowTrace;
    KXAutoScroll = ui.KXAutoScroll;
    KXHideViewer = ui.KXHideViewer;
    KXLevel = ui.KXLevel;
    KXTrace = ui.KXTrace;
    KXTraceErrorLevel = ui.KXTraceErrorLevel;
    KXTraceLevel1 = ui.KXTraceLevel1;
    KXTraceLevel2 = ui.KXTraceLevel2;
    KXTraceLevelUp = ui.KXTraceLevelUp;
    KXTraceLevelDown = ui.KXTraceLevelDown;
    KXWatch = ui.KXWatch;
    KXWatchErrorLevel = ui.KXWatchErrorLevel;
    KXWatchLevel1 = ui.KXWatchLevel1;
    KXWatchLevel2 = ui.KXWatchLevel2;
    KXWatchLevelUp = ui.KXWatchLevelUp;
    KXWatchLevelDown = ui.KXWatchLevelDown;
    KXOption = ui.KXOption;
    KXHelp = ui.KXHelp;
    KXAbout = ui.KXAbout;
    KXStatusBar = ui.KXStatusBar;
    KXBevel1 = ui.KXBevel1;
    KXStatusTraceLevel = ui.KXStatusTraceLevel;
    KXBevel2 = ui.KXBevel2;
    KXStatusWatchLevel = ui.KXStatusWatchLevel;
    KXBevel3 = ui.KXBevel3;
    KXStatusTraceSize = ui.KXStatusTraceSize;
    KXWatchTracing = ui.KXWatchTracing;
    // The separators, in menu order.
    const auto separator = [](QMenu *Menu, int Index, const char *Name) {
        QAction *action = Menu->actions().value(Index);
        action->setObjectName(QLatin1StringView(Name));
        return action;
    };
    KXN1 = separator(KXControl, 3, "KXN1");
    KXN4 = separator(KXControl, 6, "KXN4");
    KXN2 = separator(KXTrace, 3, "KXN2");
    KXN3 = separator(KXWatch, 3, "KXN3");
}

void TViewTracing::ApplyDesign()
{
    setWindowIcon(ProductIcon());
    // Closing the window hides it; it is never what ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(DesignFont());
    // Menus keep the desktop's menu font, as menus do everywhere.
    for (QWidget *menu : KXMainMenu->findChildren<QMenu *>())
        menu->setFont(QApplication::font(menu));
    KXMainMenu->setFont(QApplication::font(KXMainMenu));
    // The fields' longest usual texts within their bevels.
    FitDesignFont(KXStatusBar, false, [this] {
        const QFontMetrics metrics = KXStatusBar->fontMetrics();
        return metrics.horizontalAdvance(QStringLiteral("Trace Level: 255")) <= KXBevel1->width() - 8
               && metrics.horizontalAdvance(QStringLiteral("Watch Level:  255")) <= KXBevel2->width() - 8
               && metrics.horizontalAdvance(QStringLiteral("Trace Size: 99999999")) <= KXBevel3->width() - 8;
    });
    // The fields' text in the palette's colour (black in a light one) on the
    // status bar's background: readable in a dark palette too.
    for (QLabel *field : {KXStatusTraceLevel, KXStatusWatchLevel, KXStatusTraceSize})
        field->adjustSize();
    resize(ClientWidth, KXMainMenu->sizeHint().height() + WatchHeight + StatusHeight);
    move(-1, 0);

    KXOpenFileDialog = new QFileDialog(this, QString::fromLatin1(Caption));
    KXOpenFileDialog->setObjectName(QStringLiteral("KXOpenFileDialog"));
    KXOpenFileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    KXOpenFileDialog->setFileMode(QFileDialog::AnyFile);
    KXOpenFileDialog->setNameFilters(TKXVViewer::NameFilters(QString::fromLatin1(OpenFilter)));

    KXFileViewer = new TFileViewer(this);
    KXFileViewer->setObjectName(QStringLiteral("KXFileViewer"));

    FTraceSizeRefresh = new QTimer(this);
    FTraceSizeRefresh->setSingleShot(true);
    FTraceSizeRefresh->setInterval(TraceSizeInterval);
    connect(FTraceSizeRefresh, &QTimer::timeout, this, &TViewTracing::ShowTraceSize);
}

void TViewTracing::BindTracerEvents()
{
    KXWatchTracing->OnTrace = [this](QObject *Sender) { TracingChange(Sender); };
    KXWatchTracing->OnLevelChange = [this](QObject *Sender) { TracingLevelChange(Sender); };
    KXWatchTracing->OnStart = [this](QObject *Sender) { TracingStart(Sender); };
}

void TViewTracing::SetDialogRunner(std::unique_ptr<TDialogRunner> Runner)
{
    FRunner = Runner ? std::move(Runner) : std::make_unique<TDialogRunner>();
}

// A status label sizes itself to its text.
void TViewTracing::SetField(QLabel *Field, const QString &Text)
{
    Field->setText(Text);
    Field->adjustSize();
}

void TViewTracing::SetTraceLevel(quint16 Value)
{
    KXWatchTracing->SetTraceLevel(Value);
    TracingDisplayLevel();
}

void TViewTracing::SetWatchLevel(quint16 Value)
{
    KXWatchTracing->SetWatchLevel(Value);
    TracingDisplayLevel();
}

void TViewTracing::TracingDisplayLevel()
{
    if (!KXStatusTraceLevel)
        return; // a window being designed has no status bar
    SetField(KXStatusTraceLevel, QStringLiteral("Trace Level: ") + QString::number(KXWatchTracing->TraceLevel()));
    SetField(KXStatusWatchLevel, QStringLiteral("Watch Level:  ") + QString::number(KXWatchTracing->WatchLevel()));
}

// Raised after every record written to the log. The field catches up once
// the records stop coming or a frame has passed, so a flood of records costs
// the window one timer start per frame, not a label update per record.
void TViewTracing::TracingChange(QObject *)
{
    if (FTraceSizeRefresh && !FTraceSizeRefresh->isActive())
        FTraceSizeRefresh->start();
}

void TViewTracing::ShowTraceSize()
{
    SetField(KXStatusTraceSize, QStringLiteral("Trace Size: ") + KXWatchTracing->GetTraceFileSize());
}

void TViewTracing::TracingLevelChange(QObject *)
{
    TracingDisplayLevel();
}

void TViewTracing::TracingStart(QObject *)
{
    setWindowTitle(QString::fromLatin1(Caption) + QStringLiteral(" - ") + KXWatchTracing->GetFileName());
    if (KXWatchTracing->ShowOnStart) {
        show();
        raise();
    } else {
        TracingLevelChange(this);
    }
}

void TViewTracing::FormClose(QObject *)
{
    if (KXFileViewer) {
        delete KXFileViewer;
        KXFileViewer = nullptr;
    }
    KXWatchTracing->Save();
    KXWatchTracing->ShowTrace = false; // the View mark stays as it is
}

// Showing the window again after a close brings it back to life.
void TViewTracing::FormShow(QObject *)
{
    KXWatchTracing->Load();
    TracingDisplayLevel();
    KXWatchTracing->ShowTrace = true;
}

// A close whose handling fails (the settings cannot be saved) reports why
// and hides the window all the same: Qt closes every window when the
// application quits, and a window that refused would keep it from quitting.
void TViewTracing::closeEvent(QCloseEvent *Event)
{
    FRunner->Guard(this, [this] { FormClose(this); });
    Event->accept();
}

void TViewTracing::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (!Event->spontaneous() && FUi)
        FRunner->Guard(this, [this] { FormShow(this); });
}

} // namespace Orbalog
