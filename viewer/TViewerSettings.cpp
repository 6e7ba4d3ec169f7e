/*
 * Reads and writes the viewer's lasting settings through QSettings: recent files, window size and
 * font, colour rules, trace colours, line filters and each file's marked lines. Each function
 * opens its own QSettings, so nothing is cached and a value written by one call is read back by
 * the next. Lists are stored newest first and cut to a fixed maximum, so the oldest entries are
 * the ones dropped. A value that is missing or cannot be read comes back as a default or as
 * nullopt.
 */
#include <Orbalog/private/TViewerSettings.h>

#include <QSettings>

namespace Orbalog {

namespace {

// The settings are stored in the native format, per user, under the organisation Orbalog and the
// application Viewer.
QSettings Settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orbalog"),
                     QStringLiteral("Viewer"));
}

const QString RecentKey = QStringLiteral("RecentFiles");
const QString SizeKey = QStringLiteral("Window/Size");
const QString FontKey = QStringLiteral("Window/Font");

// Empty paths go first, then duplicates, keeping the first of each, then the tail past
// MaxRecentFiles: ["a", "", "b", "a"] becomes ["a", "b"].
QStringList Kept(QStringList Files)
{
    Files.removeAll(QString());
    Files.removeDuplicates();
    if (Files.size() > TViewerSettings::MaxRecentFiles)
        Files.resize(TViewerSettings::MaxRecentFiles);
    return Files;
}

} // namespace

QStringList TViewerSettings::RecentFiles()
{
    return Kept(Settings().value(RecentKey).toStringList());
}

QStringList TViewerSettings::AddRecentFile(const QString &Path)
{
    QSettings settings = Settings();
    QStringList files = settings.value(RecentKey).toStringList();
    // Removing Path before prepending it moves a known file to the front instead of listing it
    // twice; the list is returned so a caller need not read it again.
    files.removeAll(Path);
    files.prepend(Path);
    files = Kept(files);
    settings.setValue(RecentKey, files);
    return files;
}

QStringList TViewerSettings::RemoveRecentFile(const QString &Path)
{
    QSettings settings = Settings();
    QStringList files = settings.value(RecentKey).toStringList();
    files.removeAll(Path);
    files = Kept(files);
    settings.setValue(RecentKey, files);
    return files;
}

std::optional<QSize> TViewerSettings::WindowSize()
{
    // A missing or malformed value gives an invalid QSize, and a zero width or height counts as
    // none as well.
    const QSize size = Settings().value(SizeKey).toSize();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

void TViewerSettings::SetWindowSize(const QSize &Size)
{
    Settings().setValue(SizeKey, Size);
}

std::optional<QFont> TViewerSettings::TextFont()
{
    QFont font;
    const QString text = Settings().value(FontKey).toString();
    // A stored text that QFont cannot parse counts the same as no font at all.
    if (text.isEmpty() || !font.fromString(text))
        return std::nullopt;
    return font;
}

void TViewerSettings::SetTextFont(const QFont &Font)
{
    Settings().setValue(FontKey, Font.toString());
}

namespace {

const QString RulesKey = QStringLiteral("Colours/Rules");
const QString TraceColoursKey = QStringLiteral("Colours/TraceFormat");

} // namespace

// A rule's colours are kept by name (#rrggbb or #aarrggbb), empty for none.
QList<TColourRule> TViewerSettings::ColourRules()
{
    QSettings settings = Settings();
    QList<TColourRule> rules;
    // beginReadArray gives the stored count; a key missing from an entry takes its default (no
    // regular expression, ignore case, enabled), and an empty colour string gives an invalid
    // QColor, which means no colour.
    const int count = settings.beginReadArray(RulesKey);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        TColourRule rule;
        rule.Text = settings.value(QStringLiteral("Text")).toString();
        rule.RegularExpression = settings.value(QStringLiteral("RegularExpression"), false).toBool();
        rule.MatchCase = settings.value(QStringLiteral("MatchCase"), false).toBool();
        rule.Foreground = QColor::fromString(settings.value(QStringLiteral("Foreground")).toString());
        rule.Background = QColor::fromString(settings.value(QStringLiteral("Background")).toString());
        rule.Enabled = settings.value(QStringLiteral("Enabled"), true).toBool();
        rules << rule;
    }
    settings.endArray();
    return rules;
}

void TViewerSettings::SetColourRules(const QList<TColourRule> &Rules)
{
    QSettings settings = Settings();
    // The old array is removed first, so a shorter list leaves no stale entries past its new size.
    settings.remove(RulesKey);
    settings.beginWriteArray(RulesKey, int(Rules.size()));
    for (int i = 0; i < Rules.size(); ++i) {
        const TColourRule &rule = Rules[i];
        const auto name = [](const QColor &Colour) {
            // An opaque colour is stored as #rrggbb, a translucent one as #aarrggbb, and an
            // invalid one as the empty string that ColourRules reads back as none.
            return Colour.isValid() ? Colour.name(Colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
        };
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Text"), rule.Text);
        settings.setValue(QStringLiteral("RegularExpression"), rule.RegularExpression);
        settings.setValue(QStringLiteral("MatchCase"), rule.MatchCase);
        settings.setValue(QStringLiteral("Foreground"), name(rule.Foreground));
        settings.setValue(QStringLiteral("Background"), name(rule.Background));
        settings.setValue(QStringLiteral("Enabled"), rule.Enabled);
    }
    settings.endArray();
}

bool TViewerSettings::TraceColours()
{
    // Trace colours are on when the setting has never been written.
    return Settings().value(TraceColoursKey, true).toBool();
}

void TViewerSettings::SetTraceColours(bool Value)
{
    Settings().setValue(TraceColoursKey, Value);
}

QList<TLineFilterRule> TViewerSettings::LineFilters()
{
    QSettings settings = Settings();
    QList<TLineFilterRule> rules;
    const int count = settings.beginReadArray(QStringLiteral("LineFilters"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        TLineFilterRule rule;
        rule.Text = settings.value(QStringLiteral("Text")).toString();
        rule.MatchCase = settings.value(QStringLiteral("MatchCase"), false).toBool();
        rule.WholeWord = settings.value(QStringLiteral("WholeWord"), false).toBool();
        rule.RegularExpression = settings.value(QStringLiteral("RegularExpression"), false).toBool();
        rule.Hide = settings.value(QStringLiteral("Hide"), false).toBool();
        rule.Enabled = settings.value(QStringLiteral("Enabled"), true).toBool();
        // A filter with empty text is dropped when read, even though SetLineFilters writes it.
        if (!rule.Text.isEmpty())
            rules << rule;
    }
    settings.endArray();
    return rules;
}

void TViewerSettings::SetLineFilters(const QList<TLineFilterRule> &Rules)
{
    QSettings settings = Settings();
    settings.remove(QStringLiteral("LineFilters"));
    settings.beginWriteArray(QStringLiteral("LineFilters"), int(Rules.size()));
    for (int i = 0; i < Rules.size(); ++i) {
        settings.setArrayIndex(i);
        const TLineFilterRule &rule = Rules[i];
        settings.setValue(QStringLiteral("Text"), rule.Text);
        settings.setValue(QStringLiteral("MatchCase"), rule.MatchCase);
        settings.setValue(QStringLiteral("WholeWord"), rule.WholeWord);
        settings.setValue(QStringLiteral("RegularExpression"), rule.RegularExpression);
        settings.setValue(QStringLiteral("Hide"), rule.Hide);
        settings.setValue(QStringLiteral("Enabled"), rule.Enabled);
    }
    settings.endArray();
}

namespace {

const QString MarksKey = QStringLiteral("MarkedLines");

// Each entry is the path, a tab and the lines, most recently marked first.
qsizetype MarksEntry(const QStringList &Entries, const QString &Path)
{
    // Besides the path and tab prefix, the rest of the entry must hold no tab, so with Path "a" an
    // entry for the path "a\tb", such as "a\tb\t3", is not taken.
    const QString prefix = Path + QLatin1Char('\t');
    for (qsizetype i = 0; i < Entries.size(); ++i)
        if (Entries[i].startsWith(prefix) && Entries[i].indexOf(QLatin1Char('\t'), prefix.size()) < 0)
            return i;
    return -1;
}

} // namespace

QList<qint64> TViewerSettings::MarkedLines(const QString &Path)
{
    const QStringList entries = Settings().value(MarksKey).toStringList();
    const qsizetype at = MarksEntry(entries, Path);
    QList<qint64> lines;
    if (at < 0)
        return lines;
    // The text after the path and tab is split on commas, and parts that are not numbers or are
    // negative are skipped: "x.log\t4,oops,-1,9" gives [4, 9].
    for (const QStringView part : QStringView(entries[at]).mid(Path.size() + 1).split(QLatin1Char(','))) {
        bool valid = false;
        const qint64 line = part.toLongLong(&valid);
        if (valid && line >= 0)
            lines.append(line);
    }
    return lines;
}

void TViewerSettings::SetMarkedLines(const QString &Path, const QList<qint64> &Lines)
{
    QSettings settings = Settings();
    QStringList entries = settings.value(MarksKey).toStringList();
    // Any old entry for the path is removed and a new one is prepended, so an empty Lines only
    // forgets the file; past MaxMarkedFiles the least recently saved entries are dropped.
    if (const qsizetype at = MarksEntry(entries, Path); at >= 0)
        entries.removeAt(at);
    if (!Lines.isEmpty()) {
        QStringList numbers;
        for (const qint64 line : Lines)
            numbers.append(QString::number(line));
        entries.prepend(Path + QLatin1Char('\t') + numbers.join(QLatin1Char(',')));
        if (entries.size() > MaxMarkedFiles)
            entries.resize(MaxMarkedFiles);
    }
    settings.setValue(MarksKey, entries);
}

} // namespace Orbalog
