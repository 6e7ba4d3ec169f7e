#pragma once
// The product icon shown by the tracing window, the options dialog, the
// viewer window and the about box: 32 x 32 pixels in the 16 standard colours
// (a page of text lines in a blue-framed window over a green striped base).

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Orbalog {

// The resource path of the icon's image.
QString ProductIconPath();
// The icon for a screen of DevicePixelRatio: each pixel drawn as a square of
// whole device pixels, as sharp at a scale of 2 as at 1.
QPixmap ProductPixmap(qreal DevicePixelRatio = 1);
// With its versions for ratios 1 to 4.
QIcon ProductIcon();

// A small picture drawn pixel for pixel at Ratio times its size (a device
// pixel ratio of Ratio), never smoothed; and an icon holding it at 1x to 4x.
QPixmap PixelArt(const QPixmap &Picture, int Ratio);
QIcon PixelArtIcon(const QPixmap &Picture);

} // namespace Orbalog
