#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace kestro::test {

// An image's bytes as a file or a server holds them, in a format Qt writes ("PNG", "JPEG"); a
// quality of -1 is the format's default.
QByteArray encodedImage(const QImage& image, const char* format = "PNG", int quality = -1);

// The bytes of a picture of one colour.
QByteArray plainImageBytes(QSize size, QColor color, const char* format = "PNG", int quality = -1);

} // namespace kestro::test
