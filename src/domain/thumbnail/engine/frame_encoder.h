#pragma once

#include <QByteArray>
#include <QImage>
#include <stdexcept>

namespace kestro {

// A frame the encoder cannot read: too small, a short stride, or too few bytes.
class InvalidFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A raw "bgr0" frame as the engine gave it, with the track's rotation in degrees.
struct RawFrameView {
    const QByteArray& data;
    int width = 0;
    int height = 0;
    int stride = 0;
    int rotation = 0;
};

// The frame turned upright, centre-cropped to the target's shape and box-averaged down to it
// (integer averages). The image is RGB888 and serves only as a buffer.
QImage renderThumbnailFrame(const RawFrameView& frame, int targetWidth = 320,
                            int targetHeight = 180);
// The frame turned upright at its own size.
QImage renderStillFrame(const RawFrameView& frame);

// Baseline JFIF, 4:4:4, quality 75 (thumbnail, 320 x 180) and 90 (still). Throw
// InvalidFrameError on a frame they cannot read.
QByteArray encodeThumbnailJpeg(const RawFrameView& frame);
QByteArray encodeStillJpeg(const RawFrameView& frame);
// An RGB888 image as such a JPEG.
QByteArray encodeRgbJpeg(const QImage& image, int quality);

} // namespace kestro
