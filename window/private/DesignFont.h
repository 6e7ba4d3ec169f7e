#pragma once
// The fonts of the tracing window and the options dialog. Both forms were
// laid out for MS Sans Serif at 11 pixels, a narrow font few desktops have:
// a narrow stand-in is preferred, and where even that is too wide for the
// designed positions, the font shrinks until every caption fits rather than
// being clipped.

#include <QFont>

#include <functional>

class QWidget;

namespace Orbalog {

QFont DesignFont(bool Bold = false, int PixelSize = 11);

// Sets DesignFont(Bold) on Form, then smaller sizes down to MinPixelSize
// while Fits (asked after each change) answers false.
void FitDesignFont(QWidget *Form, bool Bold, const std::function<bool()> &Fits, int MinPixelSize = 8);

} // namespace Orbalog
