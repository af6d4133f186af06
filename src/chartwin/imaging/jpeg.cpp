/*
 * Encodes a QImage as JPEG bytes in memory. Qt's jpeg writer writes into a QBuffer over the
 * returned array, and a null image or a refused write raises rt::ErrInvalidCall carrying the
 * writer's error code.
 */
#include "chartwin/imaging/jpeg.h"

#include "runtime/error.h"

#include <QBuffer>
#include <QImageWriter>

namespace imaging {

QByteArray jpegBytes(const QImage& image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // No alpha channel: the encoder takes the 24-bit pixels.
    if (image.isNull() || !writer.write(image.convertToFormat(QImage::Format_RGB888)))
        rt::raise(rt::ErrInvalidCall, QStringLiteral("IJL ERROR: [%1] - Failed to save to JPG").arg(int(writer.error())));
    return out;
}

} // namespace imaging
