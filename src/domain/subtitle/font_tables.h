#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kestro {

// The code points a font face maps to a glyph: inclusive ranges stored flat as
// [start0, end0, start1, end1, ...], sorted by start, neither overlapping nor adjacent.
class CodepointCoverage {
public:
    CodepointCoverage() = default;

    // From (start, end) pairs in any order; pairs with end < start are dropped, overlapping and
    // adjacent ones merged.
    static CodepointCoverage fromRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges);

    // A binary search over the ranges, without allocation.
    bool contains(std::uint32_t codepoint) const;

    const std::vector<std::uint32_t>& ranges() const { return ranges_; }
    bool operator==(const CodepointCoverage&) const = default;

private:
    std::vector<std::uint32_t> ranges_;
};

// Readers of the few facts the subtitle fonts need from TrueType/OpenType files and their
// collections. Font files are outside input: every answer comes from positioned reads within
// the length the file had when it was opened, nothing is read whole, and a damaged or short
// file answers nothing instead of failing. Each call opens and closes its own handle, so calls
// may run at once on any thread; they block on the file.

// The faces in the file: numFonts of a collection (0 when 0 or above 4096), 1 for a single face
// with a known sfnt version, 0 otherwise or on any error.
int readFontFaceCount(const QString& path);

// The face's typographic family (name id 16), else its family (name id 1).
std::optional<QString> readFontFamilyName(const QString& path, int faceIndex);

// What the face's character map covers, from the first of the (3,10) format 12, (0,*) format
// 12, (3,1) format 4 and (0,*) format 4 subtables the file has.
std::optional<CodepointCoverage> readCodepointCoverage(const QString& path, int faceIndex);

// (win ascent + win descent) / unitsPerEm from OS/2, else (ascender − descender) / unitsPerEm
// from hhea.
std::optional<double> readFontWinHeightPerEm(const QString& path, int faceIndex);

} // namespace kestro
