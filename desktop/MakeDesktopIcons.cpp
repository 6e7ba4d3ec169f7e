// Writes the product icon for the desktop's icon theme from the one drawing
// the windows show (widgets/ProductIcon.xpm), so the two never differ:
//     orbalog-make-desktop-icons FOLDER
// gives FOLDER/hicolor/<N>x<N>/apps/orbalog-viewer.png for the usual sizes and
// FOLDER/hicolor/scalable/apps/orbalog-viewer.svg, one square per pixel.

#include "../widgets/ProductIcon.xpm"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <cstdio>

namespace {

const char *const IconName = "orbalog-viewer";

bool WritePng(const QImage &Icon, const QString &Folder, int Size)
{
    // A pixel drawing: whole multiples keep its squares sharp; other sizes
    // are taken down smoothly from a large sharp copy, which keeps the lines.
    QImage scaled;
    if (Size % Icon.width() == 0) {
        scaled = Icon.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        const int large = Icon.width() * 8;
        scaled = Icon.scaled(large, large, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(Folder).arg(Size);
    return QDir().mkpath(dir) && scaled.save(QStringLiteral("%1/%2.png").arg(dir, QLatin1String(IconName)), "PNG");
}

// One rectangle per run of same-coloured pixels in a row.
bool WriteSvg(const QImage &Icon, const QString &Folder)
{
    const QString dir = Folder + QStringLiteral("/hicolor/scalable/apps");
    QFile file(QStringLiteral("%1/%2.svg").arg(dir, QLatin1String(IconName)));
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Icon.width() << "\" height=\"" << Icon.height()
        << "\" viewBox=\"0 0 " << Icon.width() << ' ' << Icon.height() << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < Icon.height(); ++y) {
        for (int x = 0; x < Icon.width();) {
            const QRgb colour = Icon.pixel(x, y);
            int end = x + 1;
            while (end < Icon.width() && Icon.pixel(end, y) == colour)
                ++end;
            if (qAlpha(colour) != 0)
                out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                    << QColor(colour).name() << "\"/>\n";
            x = end;
        }
    }
    out << "</svg>\n";
    out.flush();
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QImage icon = QImage(ProductIcon).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        std::fprintf(stderr, "the product icon did not load\n");
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (!WritePng(icon, folder, size)) {
            std::fprintf(stderr, "cannot write the %d-pixel icon into %s\n", size, argv[1]);
            return 1;
        }
    }
    if (!WriteSvg(icon, folder)) {
        std::fprintf(stderr, "cannot write the scalable icon into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
