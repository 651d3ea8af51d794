/*
 * Walks a JPEG's header segments up to the frame header and reports what the tests compare: size,
 * JFIF and chroma sampling. No pixels are decoded, and bytes without a start marker or a frame
 * header give nullopt.
 */
#pragma once

#include <QByteArray>
#include <optional>

namespace kestro::test {

// What a JPEG's headers say: a JFIF APP0 segment, the baseline frame's size and whether every
// component is sampled at full resolution (4:4:4).
struct JpegFacts {
    bool jfif = false;
    bool baseline = false;
    int width = 0;
    int height = 0;
    int components = 0;
    bool fullChroma = false;
};

inline std::optional<JpegFacts> readJpegFacts(const QByteArray& bytes) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    JpegFacts facts;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        const qsizetype body = at + 4;
        if (marker == 0xE0 && bytes.mid(body, 5) == QByteArray("JFIF\0", 5))
            facts.jfif = true;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            facts.baseline = marker == 0xC0;
            // The frame header's body starts with one byte of sample precision, then height before
            // width, each big-endian.
            facts.height = (byte(body + 1) << 8) | byte(body + 2);
            facts.width = (byte(body + 3) << 8) | byte(body + 4);
            facts.components = byte(body + 5);
            facts.fullChroma = true;
            for (int c = 0; c < facts.components; ++c)
                facts.fullChroma = facts.fullChroma && byte(body + 6 + 3 * c + 1) == 0x11;
            return facts;
        }
        // The length counts its own two bytes but not the marker's: a 16-byte APP0 at 2 leads to
        // 20.
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace kestro::test
