#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kestro::fuzz {

// The input as text: UTF-8 when the first byte is even, otherwise the remaining bytes taken as
// raw UTF-16 units, so that lone surrogates reach the matchers too. The text is split at line
// breaks into the fields a target needs.
inline QStringList fieldsOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    const bool utf16 = data[0] & 1;
    ++data;
    --size;
    const QString text =
        utf16 ? QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2))
              : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    return text.split(QLatin1Char('\n'));
}

inline QStringList fieldsOf(const QByteArray& bytes) {
    return fieldsOf(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    std::size_t(bytes.size()));
}

// The input taken apart from the front: single bytes that choose among a target's cases, then
// the remaining bytes as they are.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    // 0 once the input is used up.
    std::uint8_t byte() {
        if (size_ == 0)
            return 0;
        --size_;
        return std::uint8_t(*data_++);
    }
    // One of `count` cases.
    std::size_t choice(std::size_t count) { return byte() % count; }

    // What is left, split at line breaks into at most `count` fields (the last keeps its line
    // breaks).
    QByteArrayList fields(qsizetype count) const {
        QByteArrayList parts;
        QByteArray rest = this->rest();
        while (parts.size() + 1 < count) {
            const qsizetype newline = rest.indexOf('\n');
            if (newline < 0)
                break;
            parts << rest.first(newline);
            rest = rest.sliced(newline + 1);
        }
        parts << rest;
        return parts;
    }

    QByteArray rest() const { return QByteArray(data_, qsizetype(size_)); }

private:
    const char* data_;
    std::size_t size_;
};

// Whether the bytes are well-formed UTF-8.
inline bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decodes only when converted
    return !decoder.hasError();
}

// A text no field of an input of `size` bytes can hold, nor a fixed text around one: for
// checking that a value never shows.
inline QString markerLongerThan(std::size_t size) {
    QString marker;
    while (std::size_t(marker.size()) <= size + 64)
        marker += QStringLiteral("s3cr3t");
    return marker;
}

// A broken promise of the code under test: say which, and stop so that the fuzzer keeps the
// input.
// (clang 14 has no std::source_location, but has the builtins behind it.)
inline void require(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: broken promise at %s:%d\n", file, line);
    std::abort();
}

} // namespace kestro::fuzz
