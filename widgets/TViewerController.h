#pragma once
// Translates keys into viewer commands through named key-command tables.
// The tables are searched in the order they were added and only active ones
// count; the first that binds a key decides. A new controller holds
// "Default" (active), "WordStar" and "Grid" (both inactive).

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TViewerCommand.h>

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace Orbalog {

/// Translates keys into viewer commands through named key-command tables,
/// searched in the order they were added; only active ones count, and the
/// first that binds a key decides. A new controller holds "Default" (active),
/// "WordStar" and "Grid" (both inactive). GUI thread only.
class ORBALOG_WIDGETS_EXPORT TViewerController : public QObject
{
    Q_OBJECT

public:
    /// A controller with the three standard tables.
    explicit TViewerController(QObject *Parent = nullptr);
    ~TViewerController() override;

    /// The tables' names, in search order.
    QStringList TableNames() const;
    /// Whether a table of that name exists.
    bool HasTable(const QString &Name) const { return Find(Name) != nullptr; }
    /// Whether the table is active; false for an unknown name.
    bool IsTableActive(const QString &Name) const;
    /// Activates or deactivates a table; an unknown name raises ERangeError.
    void SetTableActive(const QString &Name, bool Active);

    /// Adds an empty table, searched after the others.
    void AddTable(const QString &Name, bool Active);
    /// Binds Key to Command in the table (an unknown name raises ERangeError).
    void Bind(const QString &Name, QKeyCombination Key, TViewerCommand Command);

    /// The command of the first active table that binds Key; None when none does.
    TViewerCommand Translate(QKeyCombination Key) const;

    /// The first year of two-digit years, kept for date-aware controls (default 1980).
    int EpochYear() const noexcept { return FEpochYear; }
    /// Sets EpochYear.
    void SetEpochYear(int Value) noexcept { FEpochYear = Value; }

private:
    struct TBinding
    {
        QKeyCombination Key;
        TViewerCommand Command;
    };
    struct TTable
    {
        QString Name;
        bool Active = false;
        std::vector<TBinding> Bindings;
    };

    const TTable *Find(const QString &Name) const;
    TTable &Require(const QString &Name);
    void AddDefaultTable();
    void AddWordStarTable();
    void AddGridTable();

    std::vector<TTable> FTables;
    int FEpochYear = 1980;
};

} // namespace Orbalog
