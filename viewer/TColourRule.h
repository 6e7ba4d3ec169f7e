#pragma once
/// \file
/// A colour rule of the file viewer's user: the lines that hold a text (or
/// match a regular expression) painted in colours of their own.

#include <QColor>
#include <QList>
#include <QString>

namespace Orbalog {

/// A rule that paints the lines holding Text in Foreground on Background
/// (TTextFileViewer::SetColourRules). A line takes the colours of the first
/// enabled rule that matches it, over those the viewer gives the trace file's
/// own lines; an invalid colour leaves the one the line has without the rule.
/// A rule with an empty Text, or a regular expression that does not compile,
/// matches no line.
struct TColourRule
{
    /// What a line must hold: a plain text, or a regular expression (Perl
    /// syntax, as QRegularExpression reads it) when RegularExpression is set.
    QString Text;
    /// Whether Text is a regular expression.
    bool RegularExpression = false;
    /// Whether upper and lower case differ.
    bool MatchCase = false;
    /// The colour of the line's text; invalid: unchanged.
    QColor Foreground;
    /// The colour behind the line; invalid: unchanged.
    QColor Background;
    /// Whether the rule applies.
    bool Enabled = true;

    friend bool operator==(const TColourRule &, const TColourRule &) = default;
};

} // namespace Orbalog
