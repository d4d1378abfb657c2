/*
 * Draws a grey ring, a green arc over it and a green centre dot, all scaled from the requested
 * size. The image and icon functions both go through paintAppIcon, so a change there reaches every
 * raster size.
 */
#include "shared/icon/AppIcon.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace corvane {

void paintAppIcon(QPainter& painter, int size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = size / 8.0;
    // Insetting by half the pen keeps the stroke inside the square: at 128 the pen is 16 and the
    // stroke spans 1 to 127.
    const QRectF ring(pen / 2 + 1, pen / 2 + 1, size - pen - 2, size - pen - 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x3a, 0x3f, 0x4b), pen, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, 0, 360 * 16);
    // A gauge three quarters full: the quota still left.
    painter.setPen(QPen(QColor(0x2f, 0xb3, 0x80), pen, Qt::SolidLine, Qt::RoundCap));
    // Angles are sixteenths of a degree; negative runs clockwise, from twelve o'clock to nine.
    painter.drawArc(ring, 90 * 16, -270 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0xb3, 0x80));
    const qreal dot = size / 5.0;
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), dot / 2, dot / 2);
    painter.restore();
}

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintAppIcon(painter, size);
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

}  // namespace corvane
