#pragma once
// The commands a key can stand for in the text-file viewer. Each caret move
// has an Extend twin that moves the caret while keeping the selection's anchor.

namespace Orbalog {

/// The commands a key can stand for in a text view (TViewerController::Translate).
enum class TViewerCommand {
    None, ///< No command: the key is not bound.
    Left, ///< One character left.
    Right, ///< One character right.
    Up, ///< One line up.
    Down, ///< One line down.
    WordLeft, ///< To the start of the word before.
    WordRight, ///< To the start of the next word.
    LineStart, ///< To the start of the line.
    LineEnd, ///< To the end of the line.
    PageUp, ///< One page up.
    PageDown, ///< One page down.
    Top, ///< To the start of the text.
    Bottom, ///< To the end of the text.
    ExtendLeft, ///< Left, extending the selection.
    ExtendRight, ///< Right, extending the selection.
    ExtendUp, ///< Up, extending the selection.
    ExtendDown, ///< Down, extending the selection.
    ExtendWordLeft, ///< WordLeft, extending the selection.
    ExtendWordRight, ///< WordRight, extending the selection.
    ExtendLineStart, ///< LineStart, extending the selection.
    ExtendLineEnd, ///< LineEnd, extending the selection.
    ExtendPageUp, ///< PageUp, extending the selection.
    ExtendPageDown, ///< PageDown, extending the selection.
    ExtendTop, ///< Top, extending the selection.
    ExtendBottom, ///< Bottom, extending the selection.
    ScrollUp, ///< Scroll one line up, the caret staying.
    ScrollDown, ///< Scroll one line down, the caret staying.
    SelectAll, ///< Select the whole text.
    Copy, ///< Copy the selection to the clipboard.
};

} // namespace Orbalog
