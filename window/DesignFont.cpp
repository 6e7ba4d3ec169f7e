/*
 * Builds the design font from a list of fallback families, and shrinks a form's font until the
 * caller's Fits test passes.
 */
#include <Orbalog/private/DesignFont.h>

#include <QWidget>

namespace Orbalog {

QFont DesignFont(bool Bold, int PixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    return font;
}

void FitDesignFont(QWidget *Form, bool Bold, const std::function<bool()> &Fits, int MinPixelSize)
{
    // Tries 11 pixels first, then one pixel less each time; if no size fits, MinPixelSize stays
    // set, and if MinPixelSize is above 11, no font is set.
    for (int size = 11; size >= MinPixelSize; --size) {
        Form->setFont(DesignFont(Bold, size));
        if (Fits())
            return;
    }
}

} // namespace Orbalog
