#pragma once
// What a text view shows, as the view asks for it: numbered lines, each a
// row of columns (see TLineDecoder), and the opaque offsets of its units.
// The watch tracer's live line list and the viewer's file document each
// answer through one of these.

#include <QColor>
#include <QString>

#include <compare>
#include <cstdint>

namespace Orbalog {

// A place in the text: a line's number and a column of it.
struct TTextPos
{
    std::int64_t Line = 0;
    std::int64_t Column = 0;
    friend bool operator==(const TTextPos &, const TTextPos &) = default;
    friend auto operator<=>(const TTextPos &, const TTextPos &) = default;
};

class TTextSource
{
public:
    virtual ~TTextSource() = default;

    // The lines are numbered [First(), First() + Count()). A line keeps its
    // number while older ones go.
    virtual std::int64_t First() const noexcept = 0;
    virtual std::int64_t Count() const noexcept = 0;
    // Where lines are still being found: waits until Line is known (or no
    // more come), or until every line is.
    virtual void Reach(std::int64_t) {}
    virtual void ReachEnd() {}

    // The characters Line shows in the columns [FromColumn, ToColumn).
    virtual QString Text(std::int64_t Line, std::int64_t FromColumn, std::int64_t ToColumn) = 0;
    virtual std::int64_t Columns(std::int64_t Line) = 0;
    // The offset of the unit that shows Column (the line's end past it), and
    // the column where the unit at Offset begins.
    virtual std::int64_t OffsetOfColumn(std::int64_t Line, std::int64_t Column) = 0;
    virtual std::int64_t ColumnOfOffset(std::int64_t Line, std::int64_t Offset) = 0;
    // The text between two places (From before To) as copied.
    virtual QString CopyText(TTextPos From, TTextPos To) = 0;
    // The columns of the longest line, or a bound for them.
    virtual std::int64_t LongestLine() = 0;
    // A line shown apart from the text's own (the file viewer's lines that
    // have not reached the file yet): painted in the palette's note colours.
    virtual bool Marked(std::int64_t) { return false; }
    // A line's colours of its own (what a file viewer knows of a trace
    // file's lines, its user's rules), asked only while the line is painted;
    // an invalid colour leaves the view's. A Marked line keeps the note colours.
    struct TLineColours
    {
        QColor Foreground;
        QColor Background;
    };
    virtual TLineColours Colours(std::int64_t) { return {}; }
    // A line the user marked: shown with a bar at its start and a tinted row.
    virtual bool UserMarked(std::int64_t) { return false; }
};

} // namespace Orbalog
