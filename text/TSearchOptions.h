#pragma once
// How a text search runs: its direction, whether letters must match in case,
// and whether a hit must stand as a whole word.

namespace Orbalog {

/// How a text search runs. Letters beyond ASCII fold by Unicode's simple case
/// folding; a byte that is not UTF-8 counts as the Latin-1 character shown.
struct TSearchOptions
{
    bool Backward = false; ///< Search towards the start of the file.
    bool MatchCase = false; ///< Letters must match in case.
    bool WholeWord = false; ///< A hit must not have word characters on either side.
};

} // namespace Orbalog
