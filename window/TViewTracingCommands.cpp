// The tracing window's menu commands.

#include <Orbalog/TViewTracing.h>

#include <Orbalog/TFileViewer.h>
#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/TDialogRunner.h>

#include <QAction>
#include <QFileDialog>

namespace Orbalog {

namespace {

constexpr quint16 HighestLevel = 255;

} // namespace

// Every command runs under the dialog runner's guard: what it raises is
// shown in a message box and goes no further.
void TViewTracing::Connect(QAction *Action, void (TViewTracing::*Handler)(QObject *))
{
    connect(Action, &QAction::triggered, this, [this, Action, Handler] {
        // A checkable item has ticked or unticked itself already; the
        // handler flips the mark as a click does, so put it back first.
        if (Action->isCheckable())
            Action->setChecked(!Action->isChecked());
        FRunner->Guard(this, [this, Action, Handler] { (this->*Handler)(Action); });
    });
}

void TViewTracing::ConnectCommands()
{
    Connect(KXNewFileName, &TViewTracing::KXNewFileNameClick);
    Connect(KXShowViewer, &TViewTracing::KXShowViewerClick);
    Connect(KXRestart, &TViewTracing::KXRestartClick);
    Connect(KXStart, &TViewTracing::KXStartClick);
    Connect(KXStop, &TViewTracing::KXStopClick);
    Connect(KXShowTrace, &TViewTracing::KXShowTraceClick);
    Connect(KXAutoScroll, &TViewTracing::KXAutoScrollClick);
    Connect(KXHideViewer, &TViewTracing::KXHideViewerClick);
    Connect(KXTraceErrorLevel, &TViewTracing::KXTraceErrorLevelClick);
    Connect(KXTraceLevel1, &TViewTracing::KXTraceLevel1Click);
    Connect(KXTraceLevel2, &TViewTracing::KXTraceLevel2Click);
    Connect(KXTraceLevelUp, &TViewTracing::KXTraceLevelUpClick);
    Connect(KXTraceLevelDown, &TViewTracing::KXTraceLevelDownClick);
    Connect(KXWatchErrorLevel, &TViewTracing::KXWatchErrorLevelClick);
    Connect(KXWatchLevel1, &TViewTracing::KXWatchLevel1Click);
    Connect(KXWatchLevel2, &TViewTracing::KXWatchLevel2Click);
    Connect(KXWatchLevelUp, &TViewTracing::KXWatchLevelUpClick);
    Connect(KXWatchLevelDown, &TViewTracing::KXWatchLevelDownClick);
    Connect(KXOption, &TViewTracing::KXOptionClick);
    Connect(KXAbout, &TViewTracing::KXAboutClick);
}

// ---- File -------------------------------------------------------------------

// The chosen path is kept as it is and takes effect at the next start; the
// settings file, loaded first at every start, wins unless saved meanwhile.
void TViewTracing::KXNewFileNameClick(QObject *)
{
    if (!FRunner->Execute(*KXOpenFileDialog))
        return;
    const QString chosen = KXOpenFileDialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        KXWatchTracing->FileName = chosen;
}

// The viewer shows what it showed before, or nothing.
void TViewTracing::KXShowViewerClick(QObject *)
{
    if (!KXFileViewer) {
        KXFileViewer = new TFileViewer(this);
        KXFileViewer->setObjectName(QStringLiteral("KXFileViewer"));
    }
    KXFileViewer->Show();
}

// ---- Control ----------------------------------------------------------------

void TViewTracing::KXRestartClick(QObject *)
{
    KXWatchTracing->RestartTrace();
}

void TViewTracing::KXStartClick(QObject *)
{
    KXWatchTracing->StartTrace();
}

void TViewTracing::KXStopClick(QObject *)
{
    KXWatchTracing->StopTrace();
}

// The mark flips from its own state, so where ShowTrace was changed
// elsewhere the first View only brings the two into line.
void TViewTracing::KXShowTraceClick(QObject *)
{
    KXShowTrace->setChecked(!KXShowTrace->isChecked());
    KXWatchTracing->ShowTrace = KXShowTrace->isChecked();
}

void TViewTracing::KXAutoScrollClick(QObject *)
{
    KXAutoScroll->setChecked(!KXAutoScroll->isChecked());
    KXWatchTracing->SetAutoScroll(KXAutoScroll->isChecked());
}

// Only hides: nothing is saved, the viewer stays and live display goes on.
void TViewTracing::KXHideViewerClick(QObject *)
{
    hide();
}

// ---- Level ------------------------------------------------------------------

void TViewTracing::KXTraceErrorLevelClick(QObject *)
{
    SetTraceLevel(0);
}

void TViewTracing::KXTraceLevel1Click(QObject *)
{
    SetTraceLevel(1);
}

void TViewTracing::KXTraceLevel2Click(QObject *)
{
    SetTraceLevel(2);
}

// A level above the highest, which the component allows, is not raised
// further but can be lowered.
void TViewTracing::KXTraceLevelUpClick(QObject *)
{
    const quint16 level = KXWatchTracing->TraceLevel();
    if (level < HighestLevel)
        SetTraceLevel(level + 1);
}

void TViewTracing::KXTraceLevelDownClick(QObject *)
{
    const quint16 level = KXWatchTracing->TraceLevel();
    if (level > 0)
        SetTraceLevel(level - 1);
}

void TViewTracing::KXWatchErrorLevelClick(QObject *)
{
    SetWatchLevel(0);
}

void TViewTracing::KXWatchLevel1Click(QObject *)
{
    SetWatchLevel(1);
}

void TViewTracing::KXWatchLevel2Click(QObject *)
{
    SetWatchLevel(2);
}

void TViewTracing::KXWatchLevelUpClick(QObject *)
{
    const quint16 level = KXWatchTracing->WatchLevel();
    if (level < HighestLevel)
        SetWatchLevel(level + 1);
}

void TViewTracing::KXWatchLevelDownClick(QObject *)
{
    const quint16 level = KXWatchTracing->WatchLevel();
    if (level > 0)
        SetWatchLevel(level - 1);
}

// ---- Help -------------------------------------------------------------------

void TViewTracing::KXAboutClick(QObject *)
{
    TQELAboutBox::Execute(this, [this](QDialog &Box) { FRunner->Execute(Box); });
}

} // namespace Orbalog
