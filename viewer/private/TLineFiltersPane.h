#pragma once
// The viewer window's list of filters that keep or hide lines: each filter
// a row switched on and off by its check box (one click), new ones added
// from a text with its match options as keeping or hiding, the current one
// removed. Every change says the whole list anew.

#include <Orbalog/TLineFilterRule.h>

#include <QList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Orbalog {

class TLineFiltersPane : public QWidget
{
    Q_OBJECT

public:
    explicit TLineFiltersPane(QWidget *Parent = nullptr);

    // Shows Rules, without RulesChanged.
    void SetRules(const QList<TLineFilterRule> &Rules);
    QList<TLineFilterRule> Rules() const { return FRules; }

    // Adds a filter with the text and options entered; false when the text
    // is empty.
    bool Add(bool Hide);
    // Removes the current filter.
    void RemoveCurrent();

    QListWidget *List = nullptr;
    QLineEdit *TextEdit = nullptr;
    QCheckBox *MatchCase = nullptr;
    QCheckBox *WholeWord = nullptr;
    QCheckBox *RegularExpression = nullptr;
    QPushButton *KeepButton = nullptr;
    QPushButton *HideButton = nullptr;
    QPushButton *RemoveButton = nullptr;

Q_SIGNALS:
    void RulesChanged(const QList<TLineFilterRule> &Rules);

private:
    void Fill();
    void OnItemChanged(QListWidgetItem *Item);

    QList<TLineFilterRule> FRules;
    bool FFilling = false;
};

} // namespace Orbalog
