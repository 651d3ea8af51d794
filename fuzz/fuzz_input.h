#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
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

// A broken promise of the code under test: stop so that the fuzzer keeps the input.
inline void require(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace kestro::fuzz
