// Draws Pellomar's stopwatch: resources/logo.png, the multi-size resources/icon.ico and the
// same sizes as resources/icons/pellomar-N.png for the desktop's icon theme.
// Run once through scripts/draw-images.sh; the images are committed.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>

namespace {

const QColor NAVY(0x23, 0x3B, 0x66);
const QColor GREEN(0x40, 0xDC, 0x35);
const QColor FACE(0xF7, 0xF9, 0xFC);

QImage draw_stopwatch(int s) {
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = s / 100.0;
    const QPointF centre(50 * u, 56 * u);
    const double ring = 40 * u;

    // Crown and its stem.
    p.setPen(Qt::NoPen);
    p.setBrush(NAVY);
    p.drawRoundedRect(QRectF(41 * u, 2 * u, 18 * u, 9 * u), 3 * u, 3 * u);
    p.drawRect(QRectF(46 * u, 9 * u, 8 * u, 8 * u));
    // Side button, tilted towards the top right.
    p.save();
    p.translate(centre);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-5 * u, -ring - 9 * u, 10 * u, 10 * u), 2 * u, 2 * u);
    p.restore();

    // Case and face.
    p.drawEllipse(centre, ring, ring);
    const double face = ring * 0.80;
    p.setBrush(FACE);
    p.drawEllipse(centre, face, face);

    // Elapsed time: a green sector from twelve o'clock to the hand.
    const double hand_degrees = 130; // clockwise from twelve
    const QRectF sector(centre.x() - face * 0.86, centre.y() - face * 0.86, face * 1.72,
                        face * 1.72);
    p.setBrush(GREEN);
    p.drawPie(sector, 90 * 16, static_cast<int>(-hand_degrees * 16));

    // Minute marks, only where there is room for them.
    if (s >= 32) {
        p.setPen(QPen(NAVY, std::max(1.0, 2.2 * u), Qt::SolidLine, Qt::RoundCap));
        for (int mark = 0; mark < 12; ++mark) {
            const double a = mark * 30 * M_PI / 180;
            const double outer = face * 0.95;
            const double inner = face * (mark % 3 == 0 ? 0.78 : 0.86);
            p.drawLine(QPointF(centre.x() + std::sin(a) * inner, centre.y() - std::cos(a) * inner),
                       QPointF(centre.x() + std::sin(a) * outer, centre.y() - std::cos(a) * outer));
        }
    }

    // The hand and its hub.
    const double a = hand_degrees * M_PI / 180;
    p.setPen(QPen(NAVY, std::max(1.5, 5 * u), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(centre.x() + std::sin(a) * face * 0.80,
                               centre.y() - std::cos(a) * face * 0.80));
    p.setPen(Qt::NoPen);
    p.setBrush(NAVY);
    p.drawEllipse(centre, 7 * u, 7 * u);
    return image;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An ICO file whose images are PNG streams (read by Windows since Vista and by Qt).
QByteArray ico_bytes(const QList<QImage>& images) {
    QByteArray header(6, '\0');
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(images.size()), header.data() + 4);
    QByteArray directory;
    QByteArray data;
    const int first_offset = 6 + 16 * static_cast<int>(images.size());
    for (const QImage& image : images) {
        const QByteArray png = png_bytes(image);
        QByteArray entry(16, '\0');
        entry[0] = static_cast<char>(image.width() >= 256 ? 0 : image.width());
        entry[1] = static_cast<char>(image.height() >= 256 ? 0 : image.height());
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(static_cast<quint32>(png.size()), entry.data() + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(first_offset + data.size()),
                                 entry.data() + 12);
        directory += entry;
        data += png;
    }
    return header + directory + data;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (!draw_stopwatch(256).save(folder + QStringLiteral("/logo.png")))
        return 1;
    QList<QImage> sizes;
    QDir(folder).mkpath(QStringLiteral("icons"));
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        sizes.append(draw_stopwatch(size));
        if (!sizes.last().save(folder + QStringLiteral("/icons/pellomar-%1.png").arg(size)))
            return 1;
    }
    QFile ico(folder + QStringLiteral("/icon.ico"));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(ico_bytes(sizes)) < 0)
        return 1;
    return 0;
}
