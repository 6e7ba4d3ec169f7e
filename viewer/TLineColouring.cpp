/*
 * Picks the foreground and background colour of each text line. Prepare derives a colour scheme
 * from the palette and text colours and points the error tracker at the log. SetRules compiles the
 * user's colour rules. Colours reads a line's bytes, and the next line's start when asked, to
 * classify it as trace output; it then joins that class with the rules, applied only to the line's
 * first MaxLineBytes. ClassColours maps a class to the scheme, and ApplyRules lets the first
 * matching rule set its colours.
 */
#include <Orbalog/private/TLineColouring.h>

#include <Orbalog/private/TTextDocument.h>

#include <algorithm>

namespace Orbalog {

namespace {

// Mixes each channel linearly and rounds to a whole step. Part 0.5 from 0 to 255 gives
// qRound(127.5), which is 128.
QColor Mix(const QColor &From, const QColor &To, double Part)
{
    const QColor a = From.toRgb(), b = To.toRgb();
    // In whole steps of eight bits, as the screen shows it.
    const auto mix = [Part](int x, int y) { return qRound(x + (y - x) * Part); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

bool IsDark(const QColor &Colour)
{
    // Dark means an HSL lightness below half of 0 to 255.
    return Colour.toHsl().lightness() < 128;
}

// Colour made light enough to read on a dark Back, or dark enough on a light one.
QColor ReadableOn(QColor Colour, const QColor &Back)
{
    // Hue and saturation stay. On a dark back the lightness is raised to at least 170; on a light
    // one it is cut to at most 90. A red of lightness 120 on a back of lightness 30 becomes 170.
    QColor hsl = Colour.toHsl();
    if (IsDark(Back))
        hsl.setHsl(hsl.hslHue(), hsl.hslSaturation(), std::max(hsl.lightness(), 170));
    else
        hsl.setHsl(hsl.hslHue(), hsl.hslSaturation(), std::min(hsl.lightness(), 90));
    // Through rgb(), so any alpha is dropped and the colour is opaque.
    return hsl.toRgb().rgb();
}

} // namespace

TLineColouring::TScheme TLineColouring::SchemeOf(const QPalette &Palette, const QColor &Text, const QColor &Back)
{
    // The palette has no warning role: a red, made to read on Back.
    const QColor warning = ReadableOn(QColor(210, 30, 30), Back);
    TScheme scheme;
    // Separators sit halfway between the text and the back, so they look faded.
    scheme.Separator = Mix(Text, Back, 0.5);
    scheme.System = ReadableOn(Palette.color(QPalette::Link), Back);
    scheme.Error = warning;
    // Error lines get a back tinted 12% towards the warning red; dump lines get one 7% towards the
    // text.
    scheme.ErrorBack = Mix(Back, warning, 0.12);
    scheme.DumpBack = Mix(Back, Text, 0.07);
    scheme.BacktraceBack = Mix(Back, Palette.color(QPalette::Highlight), 0.2);
    return scheme;
}

void TLineColouring::Prepare(const QPalette &Palette, const QColor &Text, const QColor &Back, const QString &LogPath)
{
    // The scheme is rebuilt only when the palette's cache key or either colour changes, not on
    // every call.
    if (Palette.cacheKey() != FPaletteKey || Text != FText || Back != FBack) {
        FPaletteKey = Palette.cacheKey();
        FText = Text;
        FBack = Back;
        FScheme = SchemeOf(Palette, Text, Back);
    }
    // An empty path is given when trace colours are off.
    FErrors.Follow(FTraceColours ? LogPath : QString());
}

void TLineColouring::SetRules(const QList<TColourRule> &Rules)
{
    // All rules are kept as given, but only enabled, non-empty and valid ones are compiled.
    FRules = Rules;
    FCompiled.clear();
    for (const TColourRule &rule : Rules) {
        if (!rule.Enabled || rule.Text.isEmpty())
            continue;
        TCompiled compiled;
        compiled.Case = rule.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        compiled.Foreground = rule.Foreground;
        compiled.Background = rule.Background;
        if (rule.RegularExpression) {
            compiled.Expression.setPattern(rule.Text);
            compiled.Expression.setPatternOptions(rule.MatchCase ? QRegularExpression::NoPatternOption
                                                                 : QRegularExpression::CaseInsensitiveOption);
            // A bad expression is dropped here, as the filters pane's caption also marks.
            if (!compiled.Expression.isValid())
                continue;
            compiled.Expression.optimize();
        } else {
            // Plain text goes in Text. ApplyRules takes an empty Text to mean an expression rule.
            compiled.Text = rule.Text;
        }
        FCompiled.push_back(std::move(compiled));
    }
}

TLineColouring::TLineColours TLineColouring::ClassColours(const TTraceLineClass &Class) const
{
    switch (Class.Kind) {
    case TTraceLineClass::Separator:
        return {FScheme.Separator, {}};
    case TTraceLineClass::System:
        return {FScheme.System, {}};
    case TTraceLineClass::Backtrace:
        return {{}, FScheme.BacktraceBack};
    case TTraceLineClass::Record:
    case TTraceLineClass::Dump:
        // Records and dumps turn to the error colours only when they carry a number that FErrors
        // holds with this message.
        if (Class.Number >= 0 && FErrors.Holds(Class.Number, Class.Message))
            return {FScheme.Error, Class.Kind == TTraceLineClass::Dump ? FScheme.DumpBack : FScheme.ErrorBack};
        if (Class.Kind == TTraceLineClass::Dump)
            return {{}, FScheme.DumpBack};
        return {};
    case TTraceLineClass::Other:
        break;
    }
    return {};
}

void TLineColouring::ApplyRules(const QString &Text, TLineColours &Colours) const
{
    // Rules are tried in order. The first match sets whichever of its colours are valid and ends
    // the search, so later rules never override it.
    for (const TCompiled &rule : FCompiled) {
        const bool match
            = rule.Text.isEmpty() ? rule.Expression.match(Text).hasMatch() : Text.contains(rule.Text, rule.Case);
        if (!match)
            continue;
        if (rule.Foreground.isValid())
            Colours.Foreground = rule.Foreground;
        if (rule.Background.isValid())
            Colours.Background = rule.Background;
        return;
    }
}

std::string_view TLineColouring::Read(TTextDocument &Document, std::int64_t Line, std::int64_t Most, std::string &Into)
{
    std::int64_t start = 0, end = 0;
    if (!Document.ContentRange(Line, start, end)) {
        Into.clear();
        return {};
    }
    // Reads at most Most bytes of the line's content. The buffer is then cut to what ReadAt
    // actually returned.
    Into.resize(std::size_t(std::min(end - start, Most)));
    Into.resize(Document.Reader().ReadAt(start, Into.data(), Into.size()));
    // The view points into Into and is valid only until Into changes again.
    return Into;
}

TLineColouring::TLineColours TLineColouring::Colours(TTextDocument &Document, std::int64_t Line)
{
    // With no trace colours and no compiled rules, every line keeps the default colours.
    if (!FTraceColours && FCompiled.empty())
        return {};
    TTraceLineClass read;
    if (FTraceColours) {
        // The next line is passed as a function, read only if Of calls it and only up to
        // DumpStartBytes.
        read = TTraceLineClass::Of(Read(Document, Line, MaxLineBytes, FLine), [&] {
            return Read(Document, Line + 1, std::int64_t(TTraceLineClass::DumpStartBytes()), FNext);
        });
    }
    // The rules see a long line's start only: its whole width is never walked.
    return Colours(read, [&] { return Document.Text(Line, 0, MaxLineBytes); });
}

} // namespace Orbalog
