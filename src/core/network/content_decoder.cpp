/*
 * Turns gzip, deflate and brotli bodies into plain bytes while they arrive. forCoding() picks a
 * decoder, feed() then takes each piece of input in order, and finish() comes once at the end to
 * catch a stream that stops short. feed() calls the coding's step() until the input is used up,
 * and step() shrinks the chunk it was given to what it wrote. Decoder state and byte counts last
 * from one feed() to the next, so one object serves one body.
 */
#include "core/network/content_decoder.h"

#include <brotli/decode.h>
#include <zlib.h>

namespace kestro {

namespace {

// Qt's archive-bomb rule, kept as it was when Qt decoded: past 10 MiB of output, a body that
// inflates more than its coding's ratio fails.
constexpr qint64 kSafetyCheckBytes = 10 * 1024 * 1024;
constexpr double kZlibSafetyRatio = 40;
constexpr double kBrotliSafetyRatio = 100;

class ZlibDecoder final : public ContentDecoder {
public:
    explicit ZlibDecoder(bool gzip)
        : ContentDecoder(gzip ? QStringLiteral("gzip") : QStringLiteral("deflate"),
                         kZlibSafetyRatio),
          gzip_(gzip) {}
    ~ZlibDecoder() override {
        if (started_)
            inflateEnd(&stream_);
    }

protected:
    qsizetype step(QByteArrayView input, QByteArray& chunk) override {
        // The first input decides the wrapping, so zlib is set up here and not in the constructor.
        if (!started_)
            start(input);
        if (ended_ && !input.isEmpty()) {
            // A gzip body may hold several members one after the other.
            if (!gzip_ || inflateReset(&stream_) != Z_OK)
                invalid();
            ended_ = false;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = uInt(input.size());
        stream_.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream_.avail_out = uInt(chunk.size());
        const int result = inflate(&stream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            ended_ = true;
        else if (result != Z_OK && result != Z_BUF_ERROR) // Z_BUF_ERROR: nothing to do yet
            invalid();
        chunk.resize(chunk.size() - qsizetype(stream_.avail_out));
        return input.size() - qsizetype(stream_.avail_in);
    }
    bool ended() const override { return ended_; }

private:
    // "deflate" should come in zlib's wrapping, yet some servers send the bare stream: the
    // first bytes tell them apart.
    void start(QByteArrayView input) {
        // Adding 16 makes zlib expect a gzip header. For deflate, MAX_WBITS stands for zlib's
        // wrapping and its negative for a bare stream.
        int windowBits = MAX_WBITS + 16;
        if (!gzip_) {
            const auto first = input.isEmpty() ? 0u : uchar(input[0]);
            // A zlib header has method 8 in its low four bits, a window code of at most 7 above
            // them, and two bytes that divide by 31 when read as one number: 0x78 0x9c is 30876,
            // which is 31 times 996. With a single byte at hand, that byte alone decides.
            const bool zlibHeader =
                (first & 0x0f) == 8 && (first >> 4) <= 7 &&
                (input.size() < 2 || ((first << 8) | uchar(input[1])) % 31 == 0);
            windowBits = zlibHeader ? MAX_WBITS : -MAX_WBITS;
        }
        if (inflateInit2(&stream_, windowBits) != Z_OK)
            invalid();
        // Set only after zlib accepted the stream, as the destructor calls inflateEnd() on the
        // strength of it.
        started_ = true;
    }

    bool gzip_;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
};

class BrotliDecoder final : public ContentDecoder {
public:
    BrotliDecoder()
        : ContentDecoder(QStringLiteral("br"), kBrotliSafetyRatio),
          state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliDecoder() override { BrotliDecoderDestroyInstance(state_); }

protected:
    qsizetype step(QByteArrayView input, QByteArray& chunk) override {
        // An instance that could not be created shows up here, not in the constructor. Unlike
        // gzip, brotli data may not go on after its end.
        if (!state_ || (ended() && !input.isEmpty()))
            invalid();
        std::size_t inLeft = std::size_t(input.size());
        auto next = reinterpret_cast<const uint8_t*>(input.data());
        std::size_t outLeft = std::size_t(chunk.size());
        auto out = reinterpret_cast<uint8_t*>(chunk.data());
        if (BrotliDecoderDecompressStream(state_, &inLeft, &next, &outLeft, &out, nullptr) ==
            BROTLI_DECODER_RESULT_ERROR)
            invalid();
        chunk.resize(chunk.size() - qsizetype(outLeft));
        return input.size() - qsizetype(inLeft);
    }
    bool ended() const override { return state_ && BrotliDecoderIsFinished(state_); }

private:
    BrotliDecoderState* state_;
};

} // namespace

const QByteArray& ContentDecoder::acceptedCodings() {
    static const QByteArray codings("gzip, deflate, br");
    return codings;
}

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QString& contentEncoding) {
    const QString coding = contentEncoding.trimmed().toLower();
    // A list such as "gzip, br" equals none of these names, so its body passes undecoded.
    if (coding == u"gzip" || coding == u"x-gzip")
        return std::make_unique<ZlibDecoder>(true);
    if (coding == u"deflate")
        return std::make_unique<ZlibDecoder>(false);
    if (coding == u"br")
        return std::make_unique<BrotliDecoder>();
    return nullptr;
}

ContentDecoder::ContentDecoder(QString coding, double safetyRatio)
    : coding_(std::move(coding)), safetyRatio_(safetyRatio) {}

void ContentDecoder::feed(QByteArrayView input,
                          const std::function<bool(const QByteArray&)>& take) {
    for (;;) {
        // When 100 KiB of input holds 600 KiB, the steps give 256, 256 and 88 KiB; the last, short
        // chunk shows that no more output waits.
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        const qsizetype used = step(input, chunk);
        input = input.sliced(used);
        consumed_ += used;
        produced_ += chunk.size();
        // Judged over the whole body so far and before the chunk is handed on. For gzip, 12 MiB
        // out of 200 KiB fails, as 40 times 200 KiB is less than 8 MiB; out of 400 KiB it passes.
        if (produced_ > kSafetyCheckBytes && double(produced_) > safetyRatio_ * double(consumed_))
            throw ContentDecodingError(
                QStringLiteral("Decompression failed: The decompressed output exceeds the limits "
                               "specified by QNetworkRequest::decompressedSafetyCheckThreshold()"));
        if (!chunk.isEmpty() && !take(chunk))
            return;
        // A full chunk may leave output behind; otherwise the input is all taken.
        if (chunk.size() == kChunkBytes)
            continue;
        if (input.isEmpty())
            return;
        // No input used and no full chunk means no progress, and the loop would otherwise never
        // end.
        if (used == 0)
            invalid();
    }
}

void ContentDecoder::finish() const {
    // A body without a single byte, as in an answer to HEAD, passes although its coding never
    // ended.
    if (consumed_ > 0 && !ended())
        throw ContentDecodingError(QStringLiteral("Decompression failed: the body ends before its ") +
                                   coding_ + QStringLiteral(" data does"));
}

void ContentDecoder::invalid() const {
    throw ContentDecodingError(QStringLiteral("Decompression failed: the body is not valid ") +
                               coding_ + QStringLiteral(" data"));
}

} // namespace kestro
