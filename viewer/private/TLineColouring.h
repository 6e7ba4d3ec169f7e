#pragma once
// The colours of a file viewer's lines. By default the view knows the trace
// format (TTraceLineClass): separators subdued, system records in a colour of
// their own, errors (the records the log's error file holds) in a warning
// colour, dumps shaded and backtrace blocks marked. Then the user's rules
// (TColourRule): the first enabled one that matches a line gives its colours
// over those.
//
// Every colour comes from the palette and the colours the text is painted
// with (Prepare, before each paint), so a dark theme reads as well as a
// light one. A line is read only when it is painted; the file is never scanned.

#include <Orbalog/TColourRule.h>
#include <Orbalog/private/TErrorRecords.h>
#include <Orbalog/private/TTextSource.h>
#include <Orbalog/private/TTraceLineClass.h>

#include <QList>
#include <QPalette>
#include <QRegularExpression>

#include <cstdint>
#include <string>
#include <vector>

namespace Orbalog {

class TTextDocument;

class TLineColouring
{
public:
    using TLineColours = TTextSource::TLineColours;

    // A line is read up to this many bytes (and shown columns, for the rules).
    static constexpr std::int64_t MaxLineBytes = 4096;

    // The colours a trace file's lines take with Palette, on a view that paints
    // its text in Text on Back.
    struct TScheme
    {
        QColor Separator; // foreground
        QColor System; // foreground
        QColor Error; // foreground
        QColor ErrorBack;
        QColor DumpBack;
        QColor BacktraceBack;
    };
    static TScheme SchemeOf(const QPalette &Palette, const QColor &Text, const QColor &Back);

    // Before a paint: the view's colours, and the log it shows (whose error
    // file tells the errors).
    void Prepare(const QPalette &Palette, const QColor &Text, const QColor &Back, const QString &LogPath);

    bool TraceColours() const noexcept { return FTraceColours; }
    void SetTraceColours(bool Value) noexcept { FTraceColours = Value; }
    const QList<TColourRule> &Rules() const noexcept { return FRules; }
    void SetRules(const QList<TColourRule> &Rules);

    // The colours of a line whose class and shown text are these (Text is
    // read only when a rule may apply, through ShownText).
    template<class ShownText>
    TLineColours Colours(const TTraceLineClass &Class, ShownText &&Text) const
    {
        TLineColours colours = FTraceColours ? ClassColours(Class) : TLineColours();
        if (!FCompiled.empty())
            ApplyRules(Text(), colours);
        return colours;
    }
    // The colours of Line of Document.
    TLineColours Colours(TTextDocument &Document, std::int64_t Line);

    const TScheme &Scheme() const noexcept { return FScheme; }

private:
    struct TCompiled
    {
        QString Text; // a plain rule's
        QRegularExpression Expression; // a regular expression's
        Qt::CaseSensitivity Case = Qt::CaseInsensitive;
        QColor Foreground;
        QColor Background;
    };

    TLineColours ClassColours(const TTraceLineClass &Class) const;
    void ApplyRules(const QString &Text, TLineColours &Colours) const;
    std::string_view Read(TTextDocument &Document, std::int64_t Line, std::int64_t Most, std::string &Into);

    bool FTraceColours = true;
    QList<TColourRule> FRules;
    std::vector<TCompiled> FCompiled;
    TScheme FScheme;
    qint64 FPaletteKey = -1;
    QColor FText;
    QColor FBack;
    TErrorRecords FErrors;
    std::string FLine; // room for the line read, kept between lines
    std::string FNext;
};

} // namespace Orbalog
