/*
 * Edits the viewer's colour rules as rows of a six-column table, with a check box above it for
 * colouring trace files' own lines. SetRules fills the table row by row through AddRule, and Rules
 * reads every row back into TColourRule values, so the table is the only state between the two.
 * AddTo loads the saved rules into the viewer and adds a Colours command to the options menu. That
 * command copies the viewer's rules into the dialog and runs it; on acceptance it applies the
 * result to the viewer and saves it to the settings. Colour cells hold colour names as text, and
 * ShowColour paints each cell in the colour its text names.
 */
#include <Orbalog/private/TColourRulesDialog.h>

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TViewerSettings.h>

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Orbalog {

namespace {

// The flags leave out Qt::ItemIsEditable, so the cell can be ticked but its text cannot be typed
// into.
QTableWidgetItem *CheckItem(bool Checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// An invalid colour gives an empty cell, which Rules reads back as an invalid colour. An opaque
// colour is written as #rrggbb; any other uses #aarrggbb so its alpha survives the round trip,
// e.g. red at alpha 128 becomes "#80ff0000".
QString NameOf(const QColor &Colour)
{
    return Colour.isValid() ? Colour.name(Colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
}

// A missing cell counts as unchecked.
bool Checked(const QTableWidget &Table, int Row, int Column)
{
    const QTableWidgetItem *item = Table.item(Row, Column);
    return item && item->checkState() == Qt::Checked;
}

// A missing cell reads as empty text.
QString TextOf(const QTableWidget &Table, int Row, int Column)
{
    const QTableWidgetItem *item = Table.item(Row, Column);
    return item ? item->text() : QString();
}

} // namespace

TColourRulesDialog::TColourRulesDialog(QWidget *Parent)
    : QDialog(Parent)
{
    setWindowTitle(tr("Colours"));
    FTraceColours = new QCheckBox(tr("Colour the lines of trace files by what they are"), this);
    FTraceColours->setObjectName(QStringLiteral("TraceColours"));
    // The header labels name the columns by position, so their order must match the column
    // constants used everywhere else.
    FTable = new QTableWidget(0, 6, this);
    FTable->setObjectName(QStringLiteral("Rules"));
    FTable->setHorizontalHeaderLabels(
        {tr("On"), tr("Text"), tr("Regular expression"), tr("Match case"), tr("Text colour"), tr("Background")});
    FTable->horizontalHeader()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only an edited colour cell needs repainting. ShowColour blocks the table's signals while it
    // sets the brushes, so its own changes do not bring it back here.
    connect(FTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) {
        if (Item->column() == ForegroundColumn || Item->column() == BackgroundColumn)
            ShowColour(Item->row(), Item->column());
    });

    auto *add = new QPushButton(tr("&Add"), this);
    add->setObjectName(QStringLiteral("Add"));
    auto *remove = new QPushButton(tr("&Remove"), this);
    remove->setObjectName(QStringLiteral("Remove"));
    // Add inserts an empty rule and opens its Text cell for typing at once.
    connect(add, &QPushButton::clicked, this, [this] { FTable->editItem(FTable->item(AddRule(), TextColumn)); });
    // currentRow is -1 when no cell is current, and RemoveRule ignores that.
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRule(FTable->currentRow()); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTraceColours);
    layout->addWidget(FTable);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(720, 360);
}

// The table's signals are blocked so that itemChanged does not fire once per setItem. The two
// ShowColour calls then paint the colour cells explicitly. Returns the new row's index, which is
// always the last row.
int TColourRulesDialog::AddRule(const TColourRule &Rule)
{
    const QSignalBlocker quiet(FTable);
    const int row = FTable->rowCount();
    FTable->insertRow(row);
    FTable->setItem(row, EnabledColumn, CheckItem(Rule.Enabled));
    FTable->setItem(row, TextColumn, new QTableWidgetItem(Rule.Text));
    FTable->setItem(row, RegularExpressionColumn, CheckItem(Rule.RegularExpression));
    FTable->setItem(row, MatchCaseColumn, CheckItem(Rule.MatchCase));
    FTable->setItem(row, ForegroundColumn, new QTableWidgetItem(NameOf(Rule.Foreground)));
    FTable->setItem(row, BackgroundColumn, new QTableWidgetItem(NameOf(Rule.Background)));
    ShowColour(row, ForegroundColumn);
    ShowColour(row, BackgroundColumn);
    FTable->setCurrentCell(row, TextColumn);
    return row;
}

void TColourRulesDialog::RemoveRule(int Row)
{
    // Rows out of range, such as -1, are ignored.
    if (Row >= 0 && Row < FTable->rowCount())
        FTable->removeRow(Row);
}

// Paints a colour cell in the colour its text names, with the name in white over a dark colour
// (lightness below 128) or black over a light one so it stays readable. A name that does not parse
// resets both brushes to the defaults.
void TColourRulesDialog::ShowColour(int Row, int Column)
{
    QTableWidgetItem *item = FTable->item(Row, Column);
    if (!item)
        return;
    const QSignalBlocker quiet(FTable);
    // Trimmed as in Rules, so " #ff0000 " shows the same colour it will produce.
    const QColor colour = QColor::fromString(item->text().trimmed());
    item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    item->setForeground(colour.isValid() ? QBrush(colour.lightness() < 128 ? Qt::white : Qt::black) : QBrush());
}

// One rule per row, in table order, which is the order the viewer tries them. A colour cell that
// does not parse yields an invalid colour, meaning "unchanged".
QList<TColourRule> TColourRulesDialog::Rules() const
{
    QList<TColourRule> rules;
    for (int row = 0; row < FTable->rowCount(); ++row) {
        TColourRule rule;
        rule.Enabled = Checked(*FTable, row, EnabledColumn);
        rule.Text = TextOf(*FTable, row, TextColumn);
        rule.RegularExpression = Checked(*FTable, row, RegularExpressionColumn);
        rule.MatchCase = Checked(*FTable, row, MatchCaseColumn);
        rule.Foreground = QColor::fromString(TextOf(*FTable, row, ForegroundColumn).trimmed());
        rule.Background = QColor::fromString(TextOf(*FTable, row, BackgroundColumn).trimmed());
        rules << rule;
    }
    return rules;
}

void TColourRulesDialog::SetRules(const QList<TColourRule> &Rules)
{
    // The table is emptied first, so rows from an earlier run, including ones edited and then
    // cancelled, do not stay.
    FTable->setRowCount(0);
    for (const TColourRule &rule : Rules)
        AddRule(rule);
}

bool TColourRulesDialog::TraceColours() const
{
    return FTraceColours->isChecked();
}

void TColourRulesDialog::SetTraceColours(bool Value)
{
    FTraceColours->setChecked(Value);
}

// Needs Window's KXVFileViewer and KXVOptionsCmd to exist already. The saved rules reach the
// viewer here, before the dialog is ever shown.
void TColourRulesDialog::AddTo(TKXVViewer &Window)
{
    TTextFileViewer *viewer = Window.KXVFileViewer;
    viewer->SetColourRules(TViewerSettings::ColourRules());
    viewer->SetTraceColours(TViewerSettings::TraceColours());
    auto *dialog = new TColourRulesDialog(&Window);
    dialog->setObjectName(QStringLiteral("KXVColoursDialog"));
    QAction *command = Window.KXVOptionsCmd->addAction(tr("&Colours..."));
    command->setObjectName(QStringLiteral("KXVColours"));
    // The dialog is reloaded from the viewer on each run, so edits made before a Cancel are
    // dropped. What gets saved is the viewer's copy after it has been set.
    connect(command, &QAction::triggered, &Window, [&Window, viewer, dialog] {
        dialog->SetRules(viewer->ColourRules());
        dialog->SetTraceColours(viewer->TraceColours());
        // A cancelled dialog changes neither the viewer nor the settings.
        if (!Window.DialogRunner().Execute(*dialog))
            return;
        viewer->SetColourRules(dialog->Rules());
        viewer->SetTraceColours(dialog->TraceColours());
        TViewerSettings::SetColourRules(viewer->ColourRules());
        TViewerSettings::SetTraceColours(viewer->TraceColours());
    });
}

} // namespace Orbalog
