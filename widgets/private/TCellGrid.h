#pragma once
// The text views' one mapping between columns and pixels: a grid of cells of
// a whole number of pixels, the width of an M in the view's font. Every
// character is drawn in its own cell, whatever its advance in the font the
// family fell back to, so painting, hit-testing and selection agree.
//
// Characters the font has go out as one glyph run a line, placed straight
// from the font's character map (a grid needs no shaping, which is most of
// what drawing text costs); a character the font lacks is drawn alone in its
// cell through the painter's own font fallback, or as a box when no font has
// it.

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

namespace Orbalog {

class TCellGrid
{
public:
    void SetFont(const QFont &Font, const QPaintDevice *Device);
    const QFont &Font() const noexcept { return FFont; }
    int CellWidth() const noexcept { return FCellWidth; }
    int LineHeight() const noexcept { return FLineHeight; }
    int Ascent() const noexcept { return FAscent; }

    // Draws the characters Text[From, To) in their cells, Text[0] in the cell
    // that begins at Left, on the base line Baseline.
    void Draw(QPainter &Painter, int Left, int Baseline, const QString &Text, qsizetype From, qsizetype To);

private:
    void DrawAlone(QPainter &Painter, qreal Left, int Cells, int Baseline, const QString &Chars);
    qreal Centred(qreal Left, int Cells, qreal Advance) const;

    QFont FFont;
    QRawFont FRaw;
    int FCellWidth = 8;
    int FLineHeight = 16;
    int FAscent = 12;
    // Scratch for one glyph run, kept so painting does not allocate.
    std::vector<quint32> FGlyphs;
    std::vector<QPointF> FAdvances;
    std::vector<QPointF> FPositions;
    std::vector<quint32> FRunGlyphs;
    std::vector<int> FCells;
    // Whether any font can show a character the view's font lacks.
    QHash<char32_t, bool> FRenderable;
};

} // namespace Orbalog
