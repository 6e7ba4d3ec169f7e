// The viewer window's marks and time: the commands that mark lines, go from
// mark to mark and copy the marked lines, the caret record's time in the
// status bar, and Go to Time with its small dialog.

#include <Orbalog/TKXVViewer.h>

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TViewerSettings.h>

#include <QAction>
#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>

namespace Orbalog {

namespace {

QString TimeText(const QDateTime &Time)
{
    if (!Time.isValid())
        return {};
    return Time.toString(Time.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Adds the mark and Go to Time commands and the time field in the status bar. It also ties the
// stored marks to the file's line count and to each change of marks.
void TKXVViewer::CreateMarksTimeParts()
{
    const auto add = [this](QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key) {
        QAction *action = Menu->addAction(Caption);
        action->setObjectName(QString::fromLatin1(Name));
        action->setShortcut(Key);
        return action;
    };
    KXVEditCmd->addSeparator();
    KXVToggleMark = add(KXVEditCmd, "KXVToggleMark", QStringLiteral("&Mark Lines"), Qt::CTRL | Qt::Key_M);
    KXVCopyMarked
        = add(KXVEditCmd, "KXVCopyMarked", QStringLiteral("Copy M&arked Lines"), Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    KXVSearch->addSeparator();
    KXVNextMark = add(KXVSearch, "KXVNextMark", QStringLiteral("Ne&xt Mark"), Qt::Key_F8);
    KXVPreviousMark = add(KXVSearch, "KXVPreviousMark", QStringLiteral("Pre&vious Mark"), Qt::SHIFT | Qt::Key_F8);
    KXVGoToTime = add(KXVSearch, "KXVGoToTime", QStringLiteral("Go to &Time..."), Qt::CTRL | Qt::Key_T);

    connect(KXVToggleMark, &QAction::triggered, this, [this] { KXVFileViewer->ToggleMarks(); });
    connect(KXVNextMark, &QAction::triggered, this, [this] { KXVFileViewer->GoToMark(true); });
    connect(KXVPreviousMark, &QAction::triggered, this, [this] { KXVFileViewer->GoToMark(false); });
    connect(KXVCopyMarked, &QAction::triggered, this,
            [this] { FRunner->Guard(this, [this] { KXVFileViewer->CopyMarkedLines(); }); });
    Connect(KXVGoToTime, &TKXVViewer::KXVGoToTimeClick);

    KXVTimeStatus = new QLabel(KXVStatusBar);
    KXVTimeStatus->setObjectName(QStringLiteral("KXVTimeStatus"));
    KXVTimeStatus->setFont(KXVFileSize->font());
    // Framed and lettered like the size field, so it looks like the other status fields.
    KXVTimeStatus->setFrameStyle(KXVFileSize->frameStyle());
    // It takes the room the other fields leave: in a narrow window they keep theirs.
    KXVTimeStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Second in the status bar, with stretch 1.
    static_cast<QBoxLayout *>(KXVStatusBar->layout())->insertWidget(1, KXVTimeStatus, 1);
    connect(KXVFileViewer, &TTextFileViewer::StatusShown, this, [this] { ShowCaretTime(); });
    // Redrawn when the status shows and again when the line times settle, since the caret's time
    // may only be known then.
    connect(KXVFileViewer, &TTextFileViewer::TimesSettled, this, [this] { ShowCaretTime(); });

    // Marks are kept per file across runs: restored once its lines are counted.
    connect(KXVFileViewer, &TTextFileViewer::LineCountSettled, this, [this] { RestoreMarks(); });
    connect(KXVFileViewer, &TTextFileViewer::MarksChanged, this, [this] { KeepMarks(); });
}

void TKXVViewer::RestoreMarks()
{
    // The absolute path is the settings key, so one file reached by two relative paths keeps one
    // set of marks.
    FMarksFile = QFileInfo(KXVFileViewer->GetFileName()).absoluteFilePath();
    // Each SetMarked raises MarksChanged. This flag makes KeepMarks skip those calls, so the
    // stored list is not rewritten while it is still being read.
    FRestoringMarks = true;
    for (const qint64 line : TViewerSettings::MarkedLines(FMarksFile))
        KXVFileViewer->SetMarked(line, true);
    FRestoringMarks = false;
}

void TKXVViewer::KeepMarks()
{
    // Marks cleared as another file comes in belong to no file kept.
    if (FRestoringMarks || FMarksFile.isEmpty()
        || FMarksFile != QFileInfo(KXVFileViewer->GetFileName()).absoluteFilePath())
        return;
    // Stores the whole current list, replacing the file's earlier one.
    TViewerSettings::SetMarkedLines(FMarksFile, KXVFileViewer->MarkedLines());
}

void TKXVViewer::ShowCaretTime()
{
    // A line with no readable time gives an invalid QDateTime, which clears the field.
    KXVTimeStatus->setText(TimeText(KXVFileViewer->LineTime(KXVFileViewer->CaretLine())));
}

void TKXVViewer::KXVGoToTimeClick(QObject *)
{
    // With no file open there are no times to go to, so no dialog is shown.
    if (!KXVFileViewer->IsOpen())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("KXVGoToTimeDialog"));
    dialog.setWindowTitle(QStringLiteral("Go to Time"));
    auto *edit = new QDateTimeEdit(&dialog);
    edit->setObjectName(QStringLiteral("KXVTimeEdit"));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime caret = KXVFileViewer->LineTime(KXVFileViewer->CaretLine());
    // Opens at the caret line's time, or at the current time when that line has none.
    edit->setDateTime(caret.isValid() ? caret : QDateTime::currentDateTime());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("First record at or after:"), edit);
    form->addRow(buttons);
    // A cancelled dialog changes nothing.
    if (!FRunner->Execute(dialog))
        return;
    // A negative result means no record at or after that time. The field shows this until the next
    // caret time replaces it.
    if (KXVFileViewer->GoToTime(edit->dateTime()) < 0)
        KXVTimeStatus->setText(QStringLiteral("No record at or after %1").arg(TimeText(edit->dateTime())));
}

} // namespace Orbalog
