/*
 * Paints the program's pictures with QPainter instead of loading them from image files. The public
 * functions draw on a fresh QImage, with helpers for the drum and burst shapes, and return it as
 * it is or turned into a pixmap or icon. Fonts and pixmaps need the application object to exist
 * first.
 */
#include "window/Pictures.h"

#include "window/Style.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>

namespace harvoln::pictures {

namespace {

const QColor kBlue(0x00, 0x78, 0xd7);
const QColor kDarkBlue(0x00, 0x3e, 0x74);
const QColor kOrange(0xff, 0x8c, 0x00);
const QColor kDarkOrange(0xc0, 0x58, 0x00);

QImage Transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

// A database drum: a cylinder standing in rect.
void DrawDrum(QPainter& p, const QRectF& rect, const QColor& color)
{
    // Height of the end ellipses: a drum 26 high gets caps of 7.28.
    const qreal capHeight = rect.height() * 0.28;
    QRectF top(rect.left(), rect.top(), rect.width(), capHeight);
    QRectF bottom(rect.left(), rect.bottom() - capHeight, rect.width(), capHeight);

    QPainterPath body;
    body.moveTo(rect.left(), rect.top() + capHeight / 2);
    body.lineTo(rect.left(), rect.bottom() - capHeight / 2);
    // Qt counts angles counter-clockwise from three o'clock, so this arc runs from the left edge
    // through the lowest point to the right edge.
    body.arcTo(bottom, 180, 180);
    body.lineTo(rect.right(), rect.top() + capHeight / 2);
    // The negative sweep goes back from right to left along the lower half of the top ellipse, the
    // rim that the lid drawn last covers.
    body.arcTo(top, 0, -180);
    body.closeSubpath();

    QLinearGradient shade(rect.topLeft(), rect.topRight());
    shade.setColorAt(0, color.lighter(125));
    shade.setColorAt(1, color.darker(115));
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(shade);
    p.drawPath(body);
    p.setBrush(color.lighter(150));
    p.drawEllipse(top);
}

// A burst: spikes alternately long and short.
QPolygonF Burst(const QPointF& centre, qreal outer, qreal inner, int spikes)
{
    QPolygonF polygon;
    for (int i = 0; i < spikes * 2; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        // Starts straight up, since y grows downwards. With 8 spikes there are 16 corners, 22.5
        // degrees apart.
        const qreal angle = -M_PI / 2 + i * M_PI / spikes;
        polygon << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return polygon;
}

}  // namespace

QImage MakerLogo()
{
    QImage image(210, 89, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, 89);
    background.setColorAt(0, QColor(0xff, 0xff, 0xff));
    background.setColorAt(1, QColor(0xe3, 0xef, 0xfa));
    // Covers the whole image, which has no alpha channel and starts uninitialised.
    p.fillRect(image.rect(), background);
    p.setPen(QPen(QColor(0xb8, 0xd4, 0xee), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the 1-pixel pen on the outermost pixels; on whole coordinates
    // antialiasing would smear the line over two.
    p.drawRect(QRectF(0.5, 0.5, 209, 88));

    // Two databases flowing into one.
    DrawDrum(p, QRectF(12, 14, 22, 26), kBlue);
    DrawDrum(p, QRectF(12, 50, 22, 26), kOrange);
    p.setPen(QPen(kDarkBlue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrows;
    arrows.moveTo(37, 27);
    arrows.cubicTo(46, 27, 46, 44, 55, 44);
    arrows.moveTo(37, 63);
    arrows.cubicTo(46, 63, 46, 46, 55, 46);
    p.drawPath(arrows);
    p.setBrush(kDarkBlue);
    p.drawPolygon(QPolygonF({QPointF(55, 40), QPointF(61, 45), QPointF(55, 50)}));
    DrawDrum(p, QRectF(63, 28, 26, 34), kBlue.darker(115));

    // The name as large as fits beside the drums.
    const QString programName = QStringLiteral("HARVOLN");
    QFont name(UiFontFamily());
    name.setBold(true);
    // Tries 26 pixels downwards and stops at the first size at most 108 wide. If none fits, the
    // last one tried, 9, stays set.
    for (int pixels = 26; pixels > 8; --pixels) {
        name.setPixelSize(pixels);
        if (QFontMetrics(name).horizontalAdvance(programName) <= 108)
            break;
    }
    p.setFont(name);
    p.setPen(kDarkBlue);
    p.drawText(QRectF(94, 18, 114, 32), Qt::AlignLeft | Qt::AlignVCenter, programName);

    QFont motto(UiFontFamily());
    motto.setPixelSize(10);
    p.setFont(motto);
    p.setPen(QColor(0x40, 0x58, 0x70));
    p.drawText(QRectF(95, 50, 113, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("łączenie baz danych"));
    p.setPen(QPen(kOrange, 2));
    p.drawLine(QPointF(96, 69), QPointF(200, 69));
    p.end();
    return image;
}

QPixmap MergeBurst()
{
    QImage image = Transparent(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x90, 0x00, 0x00), 1));
    p.setBrush(QColor(0xe0, 0x18, 0x18));
    p.drawPolygon(Burst(QPointF(8, 8), 7.8, 4.6, 8));
    // The exclamation mark, pixel-aligned.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe8, 0x00));
    // The stroke fills columns 7 and 8 in rows 3 to 8; row 9 stays free above the dot in rows 10
    // and 11.
    p.drawRect(7, 3, 2, 6);
    p.drawRect(7, 10, 2, 2);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon WindowIcon()
{
    return QIcon(QPixmap::fromImage(ProgramIconImage(16)));
}

QImage ProgramIconImage(int size)
{
    // The orange dot, drawn for 16 pixels and scaled: the same picture in
    // the caption, on the program file, in the Start menu and on the
    // installer.
    QImage image = Transparent(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are those of a 16-pixel picture. At size 32 the factor is 2, which
    // also makes the outline 2 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    QRadialGradient shine(QPointF(6.5, 6), 7);
    shine.setColorAt(0, QColor(0xff, 0xd0, 0x80));
    shine.setColorAt(0.45, kOrange);
    shine.setColorAt(1, kDarkOrange);
    p.setPen(QPen(kDarkOrange.darker(120), 1));
    p.setBrush(shine);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.end();
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is painted anew rather than enlarged from a smaller bitmap, so edges stay sharp at
    // 256.
    for (int size : {16, 24, 32, 48, 256})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}  // namespace harvoln::pictures
