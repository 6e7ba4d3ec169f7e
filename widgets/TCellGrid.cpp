#include <Orbalog/private/TCellGrid.h>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orbalog {

void TCellGrid::SetFont(const QFont &Font, const QPaintDevice *Device)
{
    FFont = Font;
    const QFontMetrics metrics(Font, Device);
    FCellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    FLineHeight = std::max(1, metrics.height());
    FAscent = metrics.ascent();
    FRaw = QRawFont::fromFont(Font);
    FRenderable.clear();
}

// A glyph narrower than its cells sits in their middle; a wider one starts
// at their left edge. Whole pixels, so a character looks the same wherever
// it stands.
qreal TCellGrid::Centred(qreal Left, int Cells, qreal Advance) const
{
    return std::round(Left + std::max<qreal>((Cells * FCellWidth - Advance) / 2, 0));
}

// A character no font on the machine has (the control pictures, often) is
// shown as a box, whatever the font's own missing-glyph mark looks like (in
// some it is blank).
void TCellGrid::DrawAlone(QPainter &Painter, qreal Left, int Cells, int Baseline, const QString &Chars)
{
    const char32_t code = Chars.size() == 2 ? QChar::surrogateToUcs4(Chars[0], Chars[1]) : Chars[0].unicode();
    auto known = FRenderable.constFind(code);
    if (known == FRenderable.cend())
        known = FRenderable.insert(code, QFontMetrics(FFont).inFontUcs4(code));
    if (*known) {
        const qreal advance = QFontMetricsF(FFont).horizontalAdvance(Chars);
        Painter.drawText(QPointF(Centred(Left, Cells, advance), Baseline), Chars);
        return;
    }
    const int width = Cells * FCellWidth;
    const int height = std::max(3, FAscent * 2 / 3);
    Painter.save();
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(QRectF(Left + 1.5, Baseline - height + 0.5, width - 3, height - 1));
    Painter.restore();
}

void TCellGrid::Draw(QPainter &Painter, int Left, int Baseline, const QString &Text, qsizetype From, qsizetype To)
{
    To = std::min(To, Text.size());
    if (From >= To)
        return;
    const int count = int(To - From);
    const QChar *chars = Text.constData() + From;
    // The whole run is mapped at once unless it holds surrogate pairs (or the
    // font cannot be read raw); then character by character.
    FGlyphs.resize(std::size_t(count));
    int mapped = count;
    const bool whole
        = FRaw.isValid() && FRaw.glyphIndexesForChars(chars, count, FGlyphs.data(), &mapped) && mapped == count;
    FRunGlyphs.clear();
    FPositions.clear();
    FCells.clear();
    for (int i = 0; i < count;) {
        const bool pair = chars[i].isHighSurrogate() && i + 1 < count && chars[i + 1].isLowSurrogate();
        const int cells = pair ? 2 : 1;
        const qreal left = Left + qreal(From + i) * FCellWidth;
        if (chars[i] != QLatin1Char(' ')) {
            quint32 glyph = whole ? FGlyphs[std::size_t(i)] : 0;
            if (!whole && FRaw.isValid()) {
                int one = 1;
                if (!FRaw.glyphIndexesForChars(chars + i, cells, &glyph, &one) || one != 1)
                    glyph = 0;
            }
            if (glyph != 0) {
                FRunGlyphs.push_back(glyph);
                FPositions.emplace_back(left, Baseline);
                FCells.push_back(cells);
            } else {
                DrawAlone(Painter, left, cells, Baseline, QString(chars + i, cells));
            }
        }
        i += cells;
    }
    if (FRunGlyphs.empty())
        return;
    const int glyphs = int(FRunGlyphs.size());
    FAdvances.resize(FRunGlyphs.size());
    FRaw.advancesForGlyphIndexes(FRunGlyphs.data(), FAdvances.data(), glyphs);
    for (std::size_t k = 0; k < FRunGlyphs.size(); ++k)
        FPositions[k].setX(Centred(FPositions[k].x(), FCells[k], FAdvances[k].x()));
    QGlyphRun run;
    run.setRawFont(FRaw);
    run.setRawData(FRunGlyphs.data(), FPositions.data(), glyphs);
    Painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace Orbalog
