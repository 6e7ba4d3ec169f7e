/*
 * Builds and searches the viewer's key-command tables. The constructor adds Default, WordStar and
 * Grid in that order, AddTable appends further tables, and Bind fills a table through Require,
 * which throws for an unknown name. Translate walks the tables in vector order, skips inactive
 * ones and returns the first command bound to the key, so an earlier active table wins any key it
 * shares with a later one.
 */
#include <Orbalog/TViewerController.h>

#include <Orbalog/Exception.h>

namespace Orbalog {

namespace {
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
} // namespace

TViewerController::TViewerController(QObject *Parent)
    : QObject(Parent)
{
    // Order matters: with WordStar also active, Default's Ctrl+A (SelectAll) and Ctrl+C (Copy)
    // still win over WordStar's WordLeft and PageDown, because Default is searched first.
    AddDefaultTable();
    AddWordStarTable();
    AddGridTable();
}

TViewerController::~TViewerController() = default;

void TViewerController::AddDefaultTable()
{
    const QString name = QStringLiteral("Default");
    AddTable(name, true);
    using C = TViewerCommand;
    const struct
    {
        Qt::Key Key;
        C Move;
        C Extend;
        Qt::KeyboardModifiers Modifiers;
    } moves[] = {
        {Qt::Key_Left, C::Left, C::ExtendLeft, {}},
        {Qt::Key_Right, C::Right, C::ExtendRight, {}},
        {Qt::Key_Up, C::Up, C::ExtendUp, {}},
        {Qt::Key_Down, C::Down, C::ExtendDown, {}},
        {Qt::Key_Home, C::LineStart, C::ExtendLineStart, {}},
        {Qt::Key_End, C::LineEnd, C::ExtendLineEnd, {}},
        {Qt::Key_PageUp, C::PageUp, C::ExtendPageUp, {}},
        {Qt::Key_PageDown, C::PageDown, C::ExtendPageDown, {}},
        {Qt::Key_Left, C::WordLeft, C::ExtendWordLeft, Ctrl},
        {Qt::Key_Right, C::WordRight, C::ExtendWordRight, Ctrl},
        {Qt::Key_Home, C::Top, C::ExtendTop, Ctrl},
        {Qt::Key_End, C::Bottom, C::ExtendBottom, Ctrl},
    };
    // Each move is bound twice, plainly and with Shift added for its Extend twin, so Ctrl+Left
    // gives WordLeft and Ctrl+Shift+Left gives ExtendWordLeft.
    for (const auto &move : moves) {
        Bind(name, QKeyCombination(move.Modifiers, move.Key), move.Move);
        Bind(name, QKeyCombination(move.Modifiers | Shift, move.Key), move.Extend);
    }
    // Ctrl+Up and Ctrl+Down stand outside the moves list, so they have no Shift twin.
    Bind(name, QKeyCombination(Ctrl, Qt::Key_Up), C::ScrollUp);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_Down), C::ScrollDown);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_A), C::SelectAll);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_C), C::Copy);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_Insert), C::Copy);
}

void TViewerController::AddWordStarTable()
{
    const QString name = QStringLiteral("WordStar");
    AddTable(name, false);
    using C = TViewerCommand;
    Bind(name, QKeyCombination(Ctrl, Qt::Key_S), C::Left);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_D), C::Right);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_E), C::Up);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_X), C::Down);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_A), C::WordLeft);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_F), C::WordRight);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_R), C::PageUp);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_C), C::PageDown);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_W), C::ScrollUp);
    Bind(name, QKeyCombination(Ctrl, Qt::Key_Z), C::ScrollDown);
}

void TViewerController::AddGridTable()
{
    const QString name = QStringLiteral("Grid");
    AddTable(name, false);
    Bind(name, QKeyCombination(Qt::Key_Tab), TViewerCommand::Right);
    // Qt reports Shift+Tab as Backtab with Shift held, so the combination must carry both to
    // match.
    Bind(name, QKeyCombination(Shift, Qt::Key_Backtab), TViewerCommand::Left);
    Bind(name, QKeyCombination(Qt::Key_Return), TViewerCommand::Down);
    Bind(name, QKeyCombination(Qt::Key_Enter), TViewerCommand::Down);
}

QStringList TViewerController::TableNames() const
{
    QStringList names;
    for (const TTable &table : FTables)
        names << table.Name;
    return names;
}

const TViewerController::TTable *TViewerController::Find(const QString &Name) const
{
    // Names match case-insensitively, so "grid" finds the Grid table.
    for (const TTable &table : FTables)
        if (table.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

TViewerController::TTable &TViewerController::Require(const QString &Name)
{
    if (const TTable *table = Find(Name))
        return const_cast<TTable &>(*table);
    throw ERangeError("No key-command table named " + Name.toStdString());
}

bool TViewerController::IsTableActive(const QString &Name) const
{
    const TTable *table = Find(Name);
    return table && table->Active;
}

void TViewerController::SetTableActive(const QString &Name, bool Active)
{
    Require(Name).Active = Active;
}

void TViewerController::AddTable(const QString &Name, bool Active)
{
    // An existing name, in any case, keeps its bindings and its place in the search order; only
    // its Active flag changes.
    if (const TTable *table = Find(Name)) {
        const_cast<TTable *>(table)->Active = Active;
        return;
    }
    FTables.push_back({Name, Active, {}});
}

void TViewerController::Bind(const QString &Name, QKeyCombination Key, TViewerCommand Command)
{
    TTable &table = Require(Name);
    // A key already bound in the table is rebound in place, so a table holds at most one binding
    // per key combination.
    for (TBinding &binding : table.Bindings)
        if (binding.Key == Key) {
            binding.Command = Command;
            return;
        }
    table.Bindings.push_back({Key, Command});
}

TViewerCommand TViewerController::Translate(QKeyCombination Key) const
{
    // The keypad flag does not change what a key means here.
    const QKeyCombination key(Key.keyboardModifiers() & ~Qt::KeypadModifier, Key.key());
    // With the keypad flag stripped, a keypad arrow sent as Key_Left plus KeypadModifier matches
    // Default's plain Left binding.
    for (const TTable &table : FTables) {
        if (!table.Active)
            continue;
        for (const TBinding &binding : table.Bindings)
            if (binding.Key == key)
                return binding.Command;
    }
    // None also comes back when every table is inactive or only inactive tables bind the key.
    return TViewerCommand::None;
}

} // namespace Orbalog
