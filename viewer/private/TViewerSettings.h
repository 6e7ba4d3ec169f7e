#pragma once
// What the viewer keeps for its user between runs: the recent files, the
// window's size, the text font and the colours (the user's rules, and
// whether a trace file's lines take colours of their own). They live in the user's settings under
// the organisation "Orbalog" and the application "Viewer" (on Linux
// ~/.config/Orbalog/Viewer.conf), shared by the viewer program and every
// application that shows a viewer window.

#include <Orbalog/TColourRule.h>
#include <Orbalog/TLineFilterRule.h>

#include <QFont>
#include <QList>
#include <QSize>
#include <QStringList>

#include <optional>

namespace Orbalog {

class TViewerSettings
{
public:
    static constexpr int MaxRecentFiles = 8;

    static QStringList RecentFiles();
    // Puts Path first (once), keeps at most MaxRecentFiles; the new list.
    static QStringList AddRecentFile(const QString &Path);
    static QStringList RemoveRecentFile(const QString &Path);

    static std::optional<QSize> WindowSize();
    static void SetWindowSize(const QSize &Size);
    static std::optional<QFont> TextFont();
    static void SetTextFont(const QFont &Font);
    static QList<TColourRule> ColourRules();
    static void SetColourRules(const QList<TColourRule> &Rules);
    static bool TraceColours(); // true when never set
    static void SetTraceColours(bool Value);

    // The filters that keep or hide lines, in their order.
    static QList<TLineFilterRule> LineFilters();
    static void SetLineFilters(const QList<TLineFilterRule> &Rules);

    // The lines marked in a file (by its absolute path), kept for the last
    // MaxMarkedFiles files marked; none marked forgets the file.
    static constexpr int MaxMarkedFiles = 64;
    static QList<qint64> MarkedLines(const QString &Path);
    static void SetMarkedLines(const QString &Path, const QList<qint64> &Lines);
};

} // namespace Orbalog
