/*
 * Asks for Family at PointSize with a typewriter, fixed-pitch hint. If the font actually matched
 * is still proportional, it falls back to the system fixed font at that size.
 */
#include <Orbalog/private/FixedPitchFont.h>

#include <QFontDatabase>
#include <QFontInfo>

namespace Orbalog {

QFont FixedPitchFont(const QString &Family, int PointSize)
{
    QFont font(Family, PointSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(PointSize);
    }
    return font;
}

} // namespace Orbalog
