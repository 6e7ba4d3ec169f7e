#pragma once
// The pane below the viewer's text that lists the lines holding a search
// text: the text, match case, whole word or regular expression, what the
// pass has found so far and how far it got, a Cancel button (and Esc while
// the pass runs), and the list. Enter in the text, or changing an option of
// a search made, starts the pass over the whole file; it keeps up with the
// file as lines arrive and starts again when the file is reloaded. The
// lines a viewer shows after the file are listed after the file's.

#include <Orbalog/private/TLineFilter.h>

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Orbalog {

class TMatchingLinesList;
class TMatchingLinesModel;
class TTextDocument;

class TMatchingLinesPane : public QWidget
{
    Q_OBJECT

public:
    explicit TMatchingLinesPane(TTextDocument &Document, QWidget *Parent = nullptr);
    ~TMatchingLinesPane() override;

    QLineEdit *PatternEdit = nullptr;
    QCheckBox *MatchCaseCheck = nullptr;
    QCheckBox *WholeWordCheck = nullptr;
    QCheckBox *RegularExpressionCheck = nullptr;
    QPushButton *CancelButton = nullptr;
    QLabel *StatusLabel = nullptr;
    TMatchingLinesList *List = nullptr;

    TMatchingLinesModel &Model() const noexcept { return *FModel; }
    TFilterOptions Options() const;
    // Starts the pass with the options shown; false (the reason shown) when
    // the text cannot be searched for.
    bool Start();
    void Cancel();
    bool IsRunning() const;
    void SetTextFont(const QFont &Font);
    // The lines after the document's changed (see TMatchingLinesModel).
    void TailChanged();

    // The search text shows at least about this many characters.
    static constexpr int MinPatternCharacters = 16;

Q_SIGNALS:
    // A row was chosen: the text view should show this line (from 0).
    void LineChosen(qint64 Line);
    void RunningChanged(bool Running);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void Arrange(bool Narrow);
    int OneRowWidth() const;
    void FitWidth();

    void ShowProgress(qint64 Matches, qint64 Done, qint64 Total);
    void ShowFinished(qint64 Matches, bool Cancelled);
    void OptionChanged();

    TMatchingLinesModel *FModel = nullptr;
    QBoxLayout *FFirstRow = nullptr;
    QBoxLayout *FSecondRow = nullptr;
    bool FNarrow = false;
    bool FStarted = false;
};

} // namespace Orbalog
