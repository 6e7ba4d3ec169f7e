/*
 * A pane for the line filters: a list of Keep and Hide rules, with a text field and options to add
 * one. FRules holds the rules, and Fill rebuilds the list from it in the same order, so row i is
 * rule i. Adding a rule, removing one or ticking its box emits RulesChanged with the whole list.
 * SetRules loads a list and emits nothing.
 */
#include <Orbalog/private/TLineFiltersPane.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace Orbalog {

namespace {

// Gives the row text. Hide on "timeout" with Match case reads "Hide: timeout  (case)".
QString Caption(const TLineFilterRule &Rule)
{
    QStringList options;
    if (Rule.MatchCase)
        options << QStringLiteral("case");
    if (Rule.WholeWord)
        options << QStringLiteral("word");
    if (Rule.RegularExpression)
        options << QStringLiteral("expression");
    QString text = (Rule.Hide ? QStringLiteral("Hide: ") : QStringLiteral("Keep: ")) + Rule.Text;
    if (!options.isEmpty())
        text += QStringLiteral("  (") + options.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Such a filter takes no part: the row says why.
    if (Rule.RegularExpression && !QRegularExpression(Rule.Text).isValid())
        text += QStringLiteral("  - not a valid expression, left out");
    return text;
}

} // namespace

TLineFiltersPane::TLineFiltersPane(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("KXVLineFiltersPane"));
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("FilterList"));
    TextEdit = new QLineEdit(this);
    TextEdit->setObjectName(QStringLiteral("FilterText"));
    TextEdit->setPlaceholderText(QStringLiteral("Text of a new filter"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    WholeWord = new QCheckBox(QStringLiteral("&Whole word"), this);
    RegularExpression = new QCheckBox(QStringLiteral("Regular e&xpression"), this);
    KeepButton = new QPushButton(QStringLiteral("&Keep"), this);
    KeepButton->setToolTip(QStringLiteral("Show only lines that match this or another keeping filter"));
    HideButton = new QPushButton(QStringLiteral("&Hide"), this);
    HideButton->setToolTip(QStringLiteral("Hide the lines that match"));
    RemoveButton = new QPushButton(QStringLiteral("&Remove"), this);

    auto *entry = new QHBoxLayout;
    entry->addWidget(TextEdit, 1);
    entry->addWidget(MatchCase);
    entry->addWidget(WholeWord);
    entry->addWidget(RegularExpression);
    entry->addWidget(KeepButton);
    entry->addWidget(HideButton);
    entry->addWidget(RemoveButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List, 1);
    layout->addLayout(entry);

    connect(KeepButton, &QPushButton::clicked, this, [this] { Add(false); });
    connect(HideButton, &QPushButton::clicked, this, [this] { Add(true); });
    // Return in the text field adds a Keep filter, as the Keep button does.
    connect(TextEdit, &QLineEdit::returnPressed, this, [this] { Add(false); });
    connect(RemoveButton, &QPushButton::clicked, this, &TLineFiltersPane::RemoveCurrent);
    connect(List, &QListWidget::itemChanged, this, &TLineFiltersPane::OnItemChanged);
    // Remove is usable only while a row is current.
    connect(List, &QListWidget::currentRowChanged, this, [this](int Row) { RemoveButton->setEnabled(Row >= 0); });
    RemoveButton->setEnabled(false);
}

void TLineFiltersPane::SetRules(const QList<TLineFilterRule> &Rules)
{
    FRules = Rules;
    Fill();
}

bool TLineFiltersPane::Add(bool Hide)
{
    const QString text = TextEdit->text();
    // Empty text adds nothing and returns false.
    if (text.isEmpty())
        return false;
    TLineFilterRule rule;
    rule.Text = text;
    rule.MatchCase = MatchCase->isChecked();
    rule.WholeWord = WholeWord->isChecked();
    rule.RegularExpression = RegularExpression->isChecked();
    rule.Hide = Hide;
    // The new rule goes at the end of the list, and its row is added last.
    FRules << rule;
    Fill();
    TextEdit->clear();
    Q_EMIT RulesChanged(FRules);
    return true;
}

void TLineFiltersPane::RemoveCurrent()
{
    const int row = List->currentRow();
    // The row must match a rule, since it indexes FRules.
    if (row < 0 || row >= FRules.size())
        return;
    FRules.removeAt(row);
    Fill();
    // The row at the same index is selected, or the last one if the last row was removed. An
    // emptied list gives -1, which selects nothing.
    List->setCurrentRow(std::min<int>(row, int(FRules.size()) - 1));
    Q_EMIT RulesChanged(FRules);
}

void TLineFiltersPane::Fill()
{
    // setCheckState raises itemChanged for each new item. The flag makes OnItemChanged ignore
    // those calls.
    FFilling = true;
    List->clear();
    for (const TLineFilterRule &rule : FRules) {
        auto *item = new QListWidgetItem(Caption(rule), List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(rule.Enabled ? Qt::Checked : Qt::Unchecked);
    }
    FFilling = false;
    // Clearing the list can drop the current row, so Remove is set again here.
    RemoveButton->setEnabled(List->currentRow() >= 0);
}

void TLineFiltersPane::OnItemChanged(QListWidgetItem *Item)
{
    if (FFilling)
        return;
    const int row = List->row(Item);
    if (row < 0 || row >= FRules.size())
        return;
    const bool enabled = Item->checkState() == Qt::Checked;
    // Only a real change of the tick is passed on, so other item changes send no signal.
    if (FRules[row].Enabled == enabled)
        return;
    FRules[row].Enabled = enabled;
    Q_EMIT RulesChanged(FRules);
}

} // namespace Orbalog
