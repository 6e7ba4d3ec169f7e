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

namespace Orbalog {

namespace {

QString Lines(qint64 Count)
{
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

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(PatternEdit, 1);
    for (QWidget *item : {static_cast<QWidget *>(MatchCaseCheck), static_cast<QWidget *>(WholeWordCheck),
                          static_cast<QWidget *>(RegularExpressionCheck), static_cast<QWidget *>(StatusLabel),
                          static_cast<QWidget *>(CancelButton)})
        bar->addWidget(item);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(List, 1);

    connect(PatternEdit, &QLineEdit::returnPressed, this, &TMatchingLinesPane::Start);
    for (QCheckBox *option : {MatchCaseCheck, WholeWordCheck, RegularExpressionCheck})
        connect(option, &QCheckBox::toggled, this, &TMatchingLinesPane::OptionChanged);
    connect(CancelButton, &QPushButton::clicked, this, &TMatchingLinesPane::Cancel);
    connect(List, &TMatchingLinesList::LineChosen, this, &TMatchingLinesPane::LineChosen);
    TLineFilter &filter = FModel->Filter();
    connect(&filter, &TLineFilter::Progress, this, &TMatchingLinesPane::ShowProgress);
    connect(&filter, &TLineFilter::Finished, this, &TMatchingLinesPane::ShowFinished);
    connect(&filter, &TLineFilter::Restarted, this, [this] { ShowProgress(0, 0, 0); });
}

TMatchingLinesPane::~TMatchingLinesPane() = default;

TFilterOptions TMatchingLinesPane::Options() const
{
    return {PatternEdit->text(), MatchCaseCheck->isChecked(), WholeWordCheck->isChecked(),
            RegularExpressionCheck->isChecked()};
}

bool TMatchingLinesPane::Start()
{
    TLineFilter &filter = FModel->Filter();
    FStarted = true;
    if (!filter.Start(Options())) {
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
    if (FStarted && !PatternEdit->text().isEmpty())
        Start();
}

void TMatchingLinesPane::ShowProgress(qint64 Matches, qint64 Done, qint64 Total)
{
    const int percent = Total > 0 ? int(Done * 100 / Total) : 0;
    StatusLabel->setText(Lines(Matches) + QStringLiteral(", %1 %").arg(percent));
    if (!CancelButton->isEnabled()) {
        CancelButton->setEnabled(true);
        Q_EMIT RunningChanged(true);
    }
}

void TMatchingLinesPane::ShowFinished(qint64 Matches, bool Cancelled)
{
    StatusLabel->setText(Cancelled ? Lines(Matches) + QStringLiteral(" (cancelled)") : Lines(Matches));
    if (CancelButton->isEnabled()) {
        CancelButton->setEnabled(false);
        Q_EMIT RunningChanged(false);
    }
}

void TMatchingLinesPane::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && IsRunning()) {
        Cancel();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace Orbalog
