// The viewer window's filters that keep or hide lines: a pane listing them
// (Search > Line Filters), applied to the text as they change and kept in
// the settings for the next window.

#include <Orbalog/TKXVViewer.h>

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TLineFiltersPane.h>
#include <Orbalog/private/TViewerSettings.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

namespace Orbalog {

void TKXVViewer::CreateFilterParts()
{
    KXVLineFilters = KXVSearch->addAction(QStringLiteral("Line &Filters"));
    KXVLineFilters->setObjectName(QStringLiteral("KXVLineFilters"));
    KXVLineFilters->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    KXVLineFilters->setCheckable(true);
    // Under the text, above the matching lines.
    KXVLineFiltersPane = new TLineFiltersPane(KXVSplitter);
    KXVSplitter->insertWidget(1, KXVLineFiltersPane);
    KXVSplitter->setStretchFactor(1, 1);
    KXVLineFiltersPane->hide();

    connect(KXVLineFilters, &QAction::triggered, this, [this] { KXVLineFiltersClick(this); });
    connect(KXVLineFiltersPane, &TLineFiltersPane::RulesChanged, this, [this](const QList<TLineFilterRule> &Rules) {
        KXVFileViewer->SetLineFilters(Rules);
        TViewerSettings::SetLineFilters(Rules);
    });
    const QList<TLineFilterRule> rules = TViewerSettings::LineFilters();
    KXVLineFiltersPane->SetRules(rules);
    // Filters at work are seen at once.
    if (!rules.isEmpty()) {
        KXVFileViewer->SetLineFilters(rules);
        KXVLineFilters->setChecked(true);
        KXVLineFiltersPane->show();
    }
}

void TKXVViewer::KXVLineFiltersClick(QObject *)
{
    const bool show = KXVLineFilters->isChecked();
    KXVLineFiltersPane->setVisible(show);
    if (show)
        KXVLineFiltersPane->TextEdit->setFocus();
    else
        KXVFileViewer->setFocus();
}

} // namespace Orbalog
