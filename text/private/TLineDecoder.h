#pragma once
// Turns the bytes of a line into what the text views show. Valid UTF-8 shows
// as its characters, decided character by character; any other byte shows as
// its Latin-1 character (the C1 range 0x80..0x9F, which has no visible form,
// as U+FFFD). A tab advances to the next multiple of eight columns; NUL, the
// other control bytes and DEL show as their control pictures
// (U+2400..U+2421). Every character shown takes one column, counted in UTF-16
// units.
//
// The one decoder of the viewer's file text and of the watch tracer's lines:
// the walks over a file's blocks and over a line held in memory visit the
// same units with the same visitors below.

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TLineDecoder
{
public:
    static constexpr int TabWidth = 8;
    static constexpr std::size_t MaxUnitBytes = 4;

    // One source unit: a byte or a UTF-8 sequence, and what it shows.
    struct TUnit
    {
        int Bytes = 1;
        int Count = 1; // characters in Chars (0 for a tab)
        char16_t Chars[2] = {}; // the characters shown
        bool Tab = false;
        char16_t Text[2] = {}; // the text the unit stands for when copied
        int TextCount = 1;
    };

    // Decodes the unit at Data; Available bytes are readable from there (at
    // least 1). A UTF-8 sequence cut by the end of Available is invalid.
    static TUnit Next(const unsigned char *Data, std::size_t Available) noexcept;

    // The same for a printable ASCII byte, the common case, without a call.
    static TUnit NextInline(const unsigned char *Data, std::size_t Available) noexcept
    {
        if (Data[0] < 0x20 || Data[0] >= 0x7F)
            return Next(Data, Available);
        TUnit unit;
        unit.Chars[0] = unit.Text[0] = Data[0];
        return unit;
    }

    // Moves Column over the units that start in Data[0, Length) (Available
    // bytes are readable) and returns the bytes they take. Runs of plain
    // ASCII go 16 bytes at a time.
    static std::size_t Advance(const unsigned char *Data, std::size_t Length, std::size_t Available,
                               std::int64_t &Column) noexcept;

    // Columns the unit takes when it starts at Column.
    static std::int64_t Width(const TUnit &Unit, std::int64_t Column) noexcept
    {
        return Unit.Tab ? TabWidth - Column % TabWidth : Unit.Count;
    }

    // Where a walk stopped: the index of the unit a visitor refused, or the
    // index past the last unit visited.
    struct TWalked
    {
        std::size_t Index = 0;
        bool Stopped = false;
    };

    // Visits the units that start in Data[0, Stop) (Available >= Stop bytes
    // are readable), each with its offset (Base plus its index), the column
    // it starts at, and the unit; Column moves over every unit let through.
    // A visitor returns false to stop the walk at that unit.
    template<typename Visitor>
    static TWalked Walk(const unsigned char *Data, std::size_t Stop, std::size_t Available, std::int64_t Base,
                        std::int64_t &Column, Visitor &&Visit)
    {
        std::size_t i = 0;
        while (i < Stop) {
            const TUnit unit = NextInline(Data + i, Available - i);
            if (!Visit(Base + std::int64_t(i), Column, unit))
                return {i, true};
            Column += Width(unit, Column);
            i += std::size_t(unit.Bytes);
        }
        return {i, false};
    }

    // Visitors for Walk.

    // Appends what the units show in the columns [From, To): a tab as blanks.
    struct TShown
    {
        QString &Text;
        std::int64_t From;
        std::int64_t To;
        bool operator()(std::int64_t, std::int64_t Column, const TUnit &Unit)
        {
            if (Column >= To)
                return false;
            if (Unit.Count == 1 && Column >= From) {
                Text.append(QChar(Unit.Chars[0]));
                return true;
            }
            return Append(Column, Unit);
        }
        bool Append(std::int64_t Column, const TUnit &Unit);
    };

    // Finds the offset of the unit that shows Column; Offset keeps its
    // starting value (the text's end) for a column past the text.
    struct TUnitAtColumn
    {
        std::int64_t Column;
        std::int64_t Offset;
        bool operator()(std::int64_t At, std::int64_t Start, const TUnit &Unit)
        {
            if (Start + Width(Unit, Start) <= Column)
                return true;
            Offset = At;
            return false;
        }
    };

    // Lets the units before Offset through: the walk's column is then the
    // column where Offset's unit begins.
    struct TUnitsBefore
    {
        std::int64_t Offset;
        bool operator()(std::int64_t At, std::int64_t, const TUnit &) const { return At < Offset; }
    };

    // Appends the text the units stand for when copied: line ends and tabs
    // kept, NUL as its control picture.
    struct TCopied
    {
        QString &Text;
        bool operator()(std::int64_t, std::int64_t, const TUnit &Unit);
    };

    // The same for one line held in memory, its offsets counted from its
    // first byte.
    static QString Shown(std::string_view Line, std::int64_t FromColumn, std::int64_t ToColumn);
    static std::int64_t Columns(std::string_view Line) noexcept;
    static std::int64_t OffsetOfColumn(std::string_view Line, std::int64_t Column);
    static std::int64_t ColumnOfOffset(std::string_view Line, std::int64_t Offset);
    static QString Copied(std::string_view Line, std::int64_t From, std::int64_t To);
};

} // namespace Orbalog
