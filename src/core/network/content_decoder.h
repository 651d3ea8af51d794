#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

#include "toolkit/kestro_error.h"

namespace kestro {

// A body that does not decode in the coding its answer names, or ends before its coding does.
class ContentDecodingError : public KestroError {
public:
    using KestroError::KestroError;
};

// Decodes a body in its Content-Encoding as it arrives, handing the output on in chunks of at
// most kChunkBytes, so whoever takes them can stop a body that inflates without end at once.
// Ours rather than Qt's: Qt takes a gzip stream that stops short for a whole body.
class ContentDecoder {
public:
    static constexpr qsizetype kChunkBytes = 256 * 1024;
    // What the client asks for when the caller names none: the codings forCoding decodes.
    static const QByteArray& acceptedCodings();
    // A decoder for that Content-Encoding value, or none for an identity or unknown coding
    // (the body then passes as it came).
    static std::unique_ptr<ContentDecoder> forCoding(const QString& contentEncoding);

    virtual ~ContentDecoder() = default;
    // Decodes `input`; each chunk goes to `take`, which answers false to stop. Throws
    // ContentDecodingError for data that does not decode or inflates past the safety ratio.
    void feed(QByteArrayView input, const std::function<bool(const QByteArray&)>& take);
    // Throws ContentDecodingError when data came and its stream did not end.
    void finish() const;

protected:
    explicit ContentDecoder(QString coding, double safetyRatio);
    // Decodes one input into at most kChunkBytes; returns the input bytes it used.
    virtual qsizetype step(QByteArrayView input, QByteArray& chunk) = 0;
    virtual bool ended() const = 0;
    [[noreturn]] void invalid() const;

private:
    QString coding_;
    double safetyRatio_;
    qint64 consumed_ = 0;
    qint64 produced_ = 0;
};

} // namespace kestro
