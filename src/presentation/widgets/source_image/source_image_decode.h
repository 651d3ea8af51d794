#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <memory>

#include "toolkit/kestro_error.h"

class QThreadPool;

namespace kestro {

// How a picture's bytes are read, by the file name's extension.
enum class PictureKind {
    raster,   // decoded at the decode width
    animated, // GIF and WebP, every frame at full size
    vector,   // SVG, drawn at the size it is shown
    heif,     // HEIC and HEIF through libheif, at the decode width
};

PictureKind pictureKindOf(const QString& fileName);

// Bytes that hold no picture the readers can decode, or one above Qt's per-image allocation
// limit.
class PictureDecodeError : public KestroError {
public:
    using KestroError::KestroError;
};

// The workers that decode pictures.
QThreadPool& pictureDecodeThreads();

// The picture at `decodeWidth` pixels wide (never wider than the file), the orientation its
// metadata names applied. Throws PictureDecodeError. Blocking.
QImage decodeRasterPicture(const QByteArray& bytes, int decodeWidth);
// The same for HEIC and HEIF bytes, the primary image of the file.
QImage decodeHeifPicture(const QByteArray& bytes, int decodeWidth);
// An SVG drawn to fit `box` (device pixels) with its aspect kept. Throws PictureDecodeError.
QImage renderVectorPicture(const QByteArray& bytes, QSize box);

// The frames of an animated picture, one after another and again from the first once the last
// was read; one caller at a time, from any thread.
class AnimatedFrames {
public:
    struct Frame {
        QImage image;
        // Until the next frame; negative for a picture of one frame.
        int delayMs = -1;
    };

    explicit AnimatedFrames(QByteArray bytes);
    AnimatedFrames(const AnimatedFrames&) = delete;
    AnimatedFrames& operator=(const AnimatedFrames&) = delete;

    // Throws PictureDecodeError when the first frame does not decode; a later frame that does
    // not decode starts the loop over.
    Frame next();

private:
    void rewind();

    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QImageReader> reader_;
    int framesRead_ = 0;
};

} // namespace kestro
