#pragma once
// The viewer window's colours dialog: whether a trace file's lines take
// colours of their own, and the user's colour rules, one row each (on, text,
// regular expression, match case, text colour, background), added and
// removed; the first row that matches a line wins. A colour is written by
// name (#rrggbb, or a name such as "red"), empty for none; its cell shows
// it. AddTo puts the dialog under a window's Options menu and keeps its
// answers in the viewer's settings.

#include <Orbalog/TColourRule.h>

#include <QDialog>
#include <QList>

class QCheckBox;
class QTableWidget;

namespace Orbalog {

class TKXVViewer;

class TColourRulesDialog : public QDialog
{
    Q_OBJECT

public:
    enum TColumn {
        EnabledColumn,
        TextColumn,
        RegularExpressionColumn,
        MatchCaseColumn,
        ForegroundColumn,
        BackgroundColumn
    };

    explicit TColourRulesDialog(QWidget *Parent = nullptr);

    QList<TColourRule> Rules() const;
    void SetRules(const QList<TColourRule> &Rules);
    bool TraceColours() const;
    void SetTraceColours(bool Value);

    // A new row, as the Add button makes it; its index.
    int AddRule(const TColourRule &Rule = {});
    void RemoveRule(int Row);
    QTableWidget &Table() const { return *FTable; }

    // Options > Colours... in Window, which opens the dialog through the
    // window's dialog runner, gives the window's viewer what it answers and
    // keeps it in the settings; the settings are applied at once.
    static void AddTo(TKXVViewer &Window);

private:
    void ShowColour(int Row, int Column);

    QCheckBox *FTraceColours = nullptr;
    QTableWidget *FTable = nullptr;
};

} // namespace Orbalog
