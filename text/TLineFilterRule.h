#pragma once
/// \file
/// One filter of a view that keeps or hides lines.

#include <QString>

namespace Orbalog {

/// One filter of a view that keeps or hides lines: a text or a regular
/// expression, matched line by line by the rules of the viewer's search.
/// A line is shown when no enabled hiding filter matches it and, if any
/// enabled keeping filter exists, at least one keeping filter does. A filter
/// with an empty text, a line end in its text or a broken expression is left
/// out.
struct TLineFilterRule
{
    QString Text; ///< The text (or the expression) a line must hold.
    bool MatchCase = false; ///< Letters must match in case.
    bool WholeWord = false; ///< A match must not have word characters on either side.
    bool RegularExpression = false; ///< Text is a regular expression.
    bool Hide = false; ///< Matching lines are hidden rather than kept.
    bool Enabled = true; ///< The filter takes part; off, it is kept but ignored.

    friend bool operator==(const TLineFilterRule &, const TLineFilterRule &) = default;
};

} // namespace Orbalog
