/*
 * A search pane with a pattern edit, three option check boxes, a status label and a Cancel button
 * above a TMatchingLinesList showing a TMatchingLinesModel. Enter, or toggling an option after a
 * first search, starts the model's TLineFilter again. The filter's signals update the status text
 * and the Cancel button, and RunningChanged is emitted only when the button's enabled state flips.
 * The controls sit in one row or two depending on width; this is checked again on each resize and
 * each status change.
 */
#include <Orbalog/private/TMatchingLinesPane.h>

#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Orbalog {

namespace {

QString Lines(qint64 Count)
{
    // This gives singular text for exactly one match, and the count otherwise, including 0.
    return Count == 1 ? QStringLiteral("1 matching line") : QStringLiteral("%1 matching lines").arg(Count);
}

} // namespace

TMatchingLinesPane::TMatchingLinesPane(TTextDocument &Document, QWidget *Parent)
    : QWidget(Parent)
    , FModel(new TMatchingLinesModel(Document, this))
{
    setObjectName(QStringLiteral("KXVMatchingLines"));
    PatternEdit = new QLineEdit(this);
    PatternEdit->setObjectName(QStringLiteral("PatternEdit"));
    PatternEdit->setPlaceholderText(QStringLiteral("Lines holding..."));
    PatternEdit->setClearButtonEnabled(true);
    MatchCaseCheck = new QCheckBox(QStringLiteral("Match &case"), this);
    WholeWordCheck = new QCheckBox(QStringLiteral("&Whole word"), this);
    RegularExpressionCheck = new QCheckBox(QStringLiteral("Regular e&xpression"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setEnabled(false);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    List = new TMatchingLinesList(*FModel, this);
    List->setObjectName(QStringLiteral("List"));

    // The search text keeps room for a few words in a narrow window.
    PatternEdit->setMinimumWidth(PatternEdit->fontMetrics().averageCharWidth() * MinPatternCharacters);

    // The row layouts get no parent here; adding them to the vertical layout below gives it
    // ownership.
    FFirstRow = new QHBoxLayout;
    FFirstRow->setContentsMargins(4, 2, 4, 2);
    FSecondRow = new QHBoxLayout;
    FSecondRow->setContentsMargins(4, 0, 4, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(FFirstRow);
    layout->addLayout(FSecondRow);
    layout->addWidget(List, 1);
    // This starts in the one-row arrangement with FNarrow false; FitWidth switches to two rows
    // once a width proves too small.
    Arrange(false);

    connect(PatternEdit, &QLineEdit::returnPressed, this, &TMatchingLinesPane::Start);
    // Any option toggle may restart the search; OptionChanged decides whether it does.
    for (QCheckBox *option : {MatchCaseCheck, WholeWordCheck, RegularExpressionCheck})
        connect(option, &QCheckBox::toggled, this, &TMatchingLinesPane::OptionChanged);
    connect(CancelButton, &QPushButton::clicked, this, &TMatchingLinesPane::Cancel);
    connect(List, &TMatchingLinesList::LineChosen, this, &TMatchingLinesPane::LineChosen);
    TLineFilter &filter = FModel->Filter();
    // These are connected after the model's own handlers, made in its constructor, so the model
    // has updated its rows before the status reads them.
    connect(&filter, &TLineFilter::Progress, this, &TMatchingLinesPane::ShowProgress);
    connect(&filter, &TLineFilter::Finished, this, &TMatchingLinesPane::ShowFinished);
    // A restart shows zero matches at 0 % and enables Cancel through ShowProgress.
    connect(&filter, &TLineFilter::Restarted, this, [this] { ShowProgress(0, 0, 0); });
}

TMatchingLinesPane::~TMatchingLinesPane() = default;

// One row: the search text, the options, the status and Cancel. In a window
// too narrow for it, two: the search text, the status and Cancel above the
// options, so the status is never cut and the search text never shrinks to
// its last letters.
void TMatchingLinesPane::Arrange(bool Narrow)
{
    FNarrow = Narrow;
    // Deleting the layout items frees the wrapper items and the stretch; the widgets themselves
    // stay alive and are added again below.
    for (QBoxLayout *row : {FFirstRow, FSecondRow})
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    // The pattern edit takes the stretch, so spare width goes to it.
    FFirstRow->addWidget(PatternEdit, 1);
    QBoxLayout *options = Narrow ? FSecondRow : FFirstRow;
    for (QCheckBox *option : {MatchCaseCheck, WholeWordCheck, RegularExpressionCheck})
        options->addWidget(option);
    FFirstRow->addWidget(StatusLabel);
    FFirstRow->addWidget(CancelButton);
    if (Narrow)
        FSecondRow->addStretch(1);
}

int TMatchingLinesPane::OneRowWidth() const
{
    const QMargins margins = FFirstRow->contentsMargins();
    // The pattern edit counts at its minimum width, since it is the one part that may shrink.
    int width = margins.left() + margins.right() + PatternEdit->minimumWidth();
    for (QWidget *item : {static_cast<QWidget *>(MatchCaseCheck), static_cast<QWidget *>(WholeWordCheck),
                          static_cast<QWidget *>(RegularExpressionCheck), static_cast<QWidget *>(StatusLabel),
                          static_cast<QWidget *>(CancelButton)})
        width += item->sizeHint().width() + std::max(FFirstRow->spacing(), 0);
    return width;
}

void TMatchingLinesPane::FitWidth()
{
    const bool narrow = width() < OneRowWidth();
    // The layout is rebuilt only when the arrangement changes, not on every resize.
    if (narrow != FNarrow)
        Arrange(narrow);
}

void TMatchingLinesPane::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    FitWidth();
}

TFilterOptions TMatchingLinesPane::Options() const
{
    return {PatternEdit->text(), MatchCaseCheck->isChecked(), WholeWordCheck->isChecked(),
            RegularExpressionCheck->isChecked()};
}

bool TMatchingLinesPane::Start()
{
    TLineFilter &filter = FModel->Filter();
    // Marks that a search has been asked for, so that option toggles restart it from now on.
    FStarted = true;
    if (!filter.Start(Options())) {
        // On a rejected start, the filter's error text replaces the status and the pane reports
        // not running.
        StatusLabel->setText(filter.ErrorText());
        CancelButton->setEnabled(false);
        Q_EMIT RunningChanged(false);
        return false;
    }
    if (filter.IsRunning())
        ShowProgress(filter.Count(), 0, 0);
    return true;
}

void TMatchingLinesPane::Cancel()
{
    FModel->Filter().Cancel();
}

bool TMatchingLinesPane::IsRunning() const
{
    return FModel->Filter().IsRunning();
}

void TMatchingLinesPane::SetTextFont(const QFont &Font)
{
    List->SetTextFont(Font);
}

void TMatchingLinesPane::OptionChanged()
{
    // Toggles before any search, or with an empty pattern, do nothing.
    if (FStarted && !PatternEdit->text().isEmpty())
        Start();
}

void TMatchingLinesPane::ShowProgress(qint64 Matches, qint64 Done, qint64 Total)
{
    // Integer percent: Done 250 of Total 1000 gives 25; a Total of 0 gives 0.
    const int percent = Total > 0 ? int(Done * 100 / Total) : 0;
    StatusLabel->setText(Lines(Matches) + QStringLiteral(", %1 %").arg(percent));
    // The status text's width changed, which may change whether one row fits.
    FitWidth();
    // Cancel is enabled and RunningChanged emitted only on the change from idle to running.
    if (!CancelButton->isEnabled()) {
        CancelButton->setEnabled(true);
        Q_EMIT RunningChanged(true);
    }
}

void TMatchingLinesPane::TailChanged()
{
    FModel->TailChanged();
    const TLineFilter &filter = FModel->Filter();
    // The count covers the file's matches plus those in the tail, shown only when no pass is
    // running.
    if (FStarted && filter.IsActive() && !filter.IsRunning())
        StatusLabel->setText(Lines(filter.Count() + FModel->TailRows()));
}

void TMatchingLinesPane::ShowFinished(qint64 Matches, bool Cancelled)
{
    // The model has listed the lines after the file by now (it hears first).
    Matches += FModel->TailRows();
    StatusLabel->setText(Cancelled ? Lines(Matches) + QStringLiteral(" (cancelled)") : Lines(Matches));
    FitWidth();
    // Cancel is disabled and RunningChanged emitted only on the change from running to idle.
    if (CancelButton->isEnabled()) {
        CancelButton->setEnabled(false);
        Q_EMIT RunningChanged(false);
    }
}

void TMatchingLinesPane::keyPressEvent(QKeyEvent *Event)
{
    // Escape cancels only a running pass; otherwise it goes to the base handler.
    if (Event->key() == Qt::Key_Escape && IsRunning()) {
        Cancel();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace Orbalog
