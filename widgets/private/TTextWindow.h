#pragma once
// What a screen reader reads of a text view: a window of whole lines around
// the caret, never the whole text, so a view over a file of any size answers
// at once. The window holds the lines from a block of Block lines before the
// caret's block to one after it; when the screen is near the caret (within
// MaxSpan lines) the window stretches over the screen too. It moves in steps
// of Block lines, so the offsets of the lines around the caret stay put while
// the caret moves among them.
//
// Offsets count UTF-16 characters from the window's first line: each line is
// its shown text (a line's column is its character, tabs expanded, see
// TLineDecoder), cut at MaxLineColumns, and a line feed ends every line but
// the last. A place outside the window counts as the window's start or end.
//
// The text is taken only while an assistive technology listens
// (QAccessible::isActive()); then every change of the window's text is told
// as Qt's text events (insert, remove, or update for a replacement), after
// it the caret's move and a changed selection.

#include <Orbalog/private/TTextSource.h>

#include <QString>

class QAccessibleEvent;

#include <cstdint>
#include <vector>

namespace Orbalog {

class TTextViewState;

class TTextWindow
{
public:
    static constexpr std::int64_t Block = 64;
    static constexpr std::int64_t MaxSpan = 384;
    static constexpr std::int64_t MaxLineColumns = 8192;

    explicit TTextWindow(TTextViewState &State);

    // Whether an assistive technology listens. Where none can (Qt's offscreen
    // platform has no bridge, and Qt then drops every event), a test listens
    // here, and is told what a bridge would be.
    static bool Listened();
    static inline void (*TestListener)(QAccessibleEvent *) = nullptr;

    // The window's text and its first line (as it was last told).
    const QString &Text();
    std::int64_t FirstLine();
    std::int64_t EndLine();
    int OffsetOf(TTextPos Pos);
    TTextPos PosOf(int Offset);

    // The source's lines, the screen, the caret or the selection changed.
    void Changed();

private:
    struct TSnapshot
    {
        std::int64_t First = 0;
        std::int64_t End = 0;
        std::vector<int> Starts; // offset of each line in Text
        QString Text;
    };

    void Take(TSnapshot &Into) const;
    void TellChange(const TSnapshot &Old, const TSnapshot &New) const;
    void Ensure();
    static void Tell(QAccessibleEvent &Event);

    TTextViewState &FState;
    TSnapshot FNow;
    bool FValid = false;
    int FToldCaret = -1;
    int FToldSelectionStart = -1;
    int FToldSelectionEnd = -1;
};

} // namespace Orbalog
