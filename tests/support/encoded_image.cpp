/*
 * Encodes an image in memory by saving it through a QBuffer that writes into the returned array;
 * the one-colour variant paints an image and takes the same path.
 */
#include "support/encoded_image.h"

#include <QBuffer>

namespace kestro::test {

QByteArray encodedImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QByteArray plainImageBytes(QSize size, QColor color, const char* format, int quality) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encodedImage(image, format, quality);
}

} // namespace kestro::test
