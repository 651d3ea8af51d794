#pragma once

#include <QString>
#include <optional>

namespace kestro {

// A glyph libass could not draw with any font, as it reported it in the engine log.
struct LibassGlyphFailure {
    int codepoint = 0;
    // The trimmed log line; it names the font that was asked.
    QString message;

    bool operator==(const LibassGlyphFailure&) const = default;
    // "U+4E2D: <line>" (upper-case hexadecimal, at least four digits).
    QString toString() const;
};

// A glyph failure as the engine channel publishes it.
struct StampedGlyphFailure {
    LibassGlyphFailure failure;
    // How many files the engine had started when the line was logged.
    int startFileCount = 0;
    // The subtitle track id selected at that moment, as decimal text; absent when none was.
    std::optional<QString> sid;

    bool operator==(const StampedGlyphFailure&) const = default;
};

// Whether the code point is a control, space or invisible format character: such code points
// are never reported as missing.
bool isInvisibleCodepoint(char32_t codepoint);

// Reads an engine log message (its module prefix and text) for a libass missing-glyph report.
// Nothing unless the prefix starts with "sub", the text carries one of libass's two report
// forms, and the code point is visible. Pure and thread-safe: the reply pump calls it.
std::optional<LibassGlyphFailure> libassGlyphFailure(const QString& prefix, const QString& text);

} // namespace kestro
