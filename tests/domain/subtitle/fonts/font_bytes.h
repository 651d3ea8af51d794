/*
 * Builds TrueType/OpenType files in memory from big-endian fields. Small builders make single
 * tables (name, cmap, head, OS/2, hhea); `face` puts a directory in front of them, and
 * `collection` joins several faces into one file. Lengths and offsets are worked out from the data
 * given, and optional arguments replace single fields without moving anything else. Checksums and
 * search hints are left at zero, so the results suit a reader that ignores those.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Font files built byte by byte, so that a test can damage exactly one field.
namespace kestro::test::font_bytes {

// Keeps the low 16 bits and drops the rest, so a negative number is stored as its two's
// complement.
inline void be16(QByteArray& out, std::uint32_t value) {
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}
inline void be32(QByteArray& out, std::uint32_t value) {
    be16(out, value >> 16);
    be16(out, value & 0xFFFF);
}

// An override changes just the number written in the directory; the bytes stay where they are. The
// tag must have exactly four characters, or the records after it shift.
struct Table {
    QByteArray tag; // four characters
    QByteArray bytes;
    // Overrides of the record's fields, to point it somewhere it should not.
    std::optional<std::uint32_t> offset = std::nullopt;
    std::optional<std::uint32_t> length = std::nullopt;
};

// One face's table directory followed by its tables, for a file where the directory sits at
// `at`: table offsets count from the start of the file.
inline QByteArray face(const std::vector<Table>& tables, std::uint32_t at = 0,
                       std::uint32_t version = 0x00010000,
                       std::optional<std::uint32_t> numTables = std::nullopt) {
    // `numTables` replaces only the count in the header; the directory still holds one record per
    // given table.
    QByteArray out;
    be32(out, version);
    be16(out, numTables.value_or(std::uint32_t(tables.size())));
    // searchRange, entrySelector and rangeShift, left at zero.
    be16(out, 0), be16(out, 0), be16(out, 0);
    // The data starts after a 12-byte header and 16 bytes per record: with four tables and `at` 0,
    // that is 76.
    std::uint32_t next = at + 12 + 16 * std::uint32_t(tables.size());
    QByteArray data;
    for (const Table& table : tables) {
        out.append(table.tag);
        be32(out, 0);
        be32(out, table.offset.value_or(next + std::uint32_t(data.size())));
        be32(out, table.length.value_or(std::uint32_t(table.bytes.size())));
        data.append(table.bytes);
        // Pads to a multiple of four so that the next table starts aligned. The record's length
        // was written before this and doesn't include the padding.
        while (data.size() % 4 != 0)
            data.append('\0');
    }
    return out + data;
}

// A collection of faces, each given as the tables it holds.
inline QByteArray collection(const std::vector<std::vector<Table>>& faces,
                             std::optional<std::uint32_t> numFonts = std::nullopt) {
    QByteArray out("ttcf");
    be32(out, 0x00010000);
    be32(out, numFonts.value_or(std::uint32_t(faces.size())));
    // The faces start after the 12-byte header and one 4-byte offset per face, so at 20 for two
    // faces.
    std::uint32_t at = 12 + 4 * std::uint32_t(faces.size());
    QByteArray data;
    for (const auto& tables : faces) {
        // The same position goes into the header and into `face`, since table offsets inside a
        // collection count from the start of the file. Both must be taken before the face is
        // appended.
        be32(out, at + std::uint32_t(data.size()));
        data.append(face(tables, at + std::uint32_t(data.size())));
    }
    return out + data;
}

struct NameEntry {
    int platform;
    int encoding;
    int language;
    int nameId;
    QByteArray text; // stored bytes as they are
};

// Writes code units one by one without pairing surrogates.
inline QByteArray utf16(const QString& text) {
    QByteArray out;
    for (const QChar c : text)
        be16(out, c.unicode());
    return out;
}

inline QByteArray nameTable(const std::vector<NameEntry>& entries) {
    QByteArray out;
    be16(out, 0);
    be16(out, std::uint32_t(entries.size()));
    // Where the strings begin: 6 bytes of header plus 12 per record, so 18 for a single entry.
    be16(out, 6 + 12 * std::uint32_t(entries.size()));
    QByteArray strings;
    for (const NameEntry& e : entries) {
        be16(out, e.platform), be16(out, e.encoding), be16(out, e.language), be16(out, e.nameId);
        be16(out, std::uint32_t(e.text.size()));
        // Counted from the start of the string area, so it is taken before the text is appended.
        be16(out, std::uint32_t(strings.size()));
        strings.append(e.text);
    }
    return out + strings;
}

// Platform 3, encoding 1, language 0x0409 is Windows Unicode in US English; name id 1 is the font
// family.
inline Table familyName(const QString& family) {
    return {"name", nameTable({{3, 1, 0x0409, 1, utf16(family)}})};
}

// Maps `start` to `glyph`, the next code to the next glyph, and so on up to and including `end`.
struct Group {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t glyph;
};

inline QByteArray format12(const std::vector<Group>& groups,
                           std::optional<std::uint32_t> numGroups = std::nullopt) {
    QByteArray out;
    be16(out, 12), be16(out, 0);
    // The length follows the groups really present, 28 bytes for one, even when `numGroups` claims
    // another count.
    be32(out, 16 + 12 * std::uint32_t(groups.size()));
    be32(out, 0);
    be32(out, numGroups.value_or(std::uint32_t(groups.size())));
    for (const Group& g : groups)
        be32(out, g.start), be32(out, g.end), be32(out, g.glyph);
    return out;
}

// With rangeOffset 0 the glyph is the code plus delta, modulo 65536. Otherwise rangeOffset is a
// distance in bytes from its own slot to the segment's first glyph, so 2 in the last segment
// points right behind the array.
struct Segment {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t delta;
    std::uint32_t rangeOffset = 0;
};

// A format-4 subtable; `glyphs` follow the idRangeOffset array.
inline QByteArray format4(const std::vector<Segment>& segments,
                          const std::vector<std::uint32_t>& glyphs = {},
                          std::optional<std::uint32_t> segCountX2 = std::nullopt) {
    // The format stores twice the segment count. The length is 16 bytes plus four arrays of that
    // size plus the glyphs: 24 for one segment without glyphs.
    const std::uint32_t x2 = 2 * std::uint32_t(segments.size());
    QByteArray out;
    be16(out, 4);
    be16(out, 16 + 4 * x2 + 2 * std::uint32_t(glyphs.size()));
    be16(out, 0);
    be16(out, segCountX2.value_or(x2));
    be16(out, 0), be16(out, 0), be16(out, 0);
    for (const Segment& s : segments)
        be16(out, s.end);
    // The reserved field that separates the end codes from the start codes.
    be16(out, 0);
    for (const Segment& s : segments)
        be16(out, s.start);
    for (const Segment& s : segments)
        be16(out, s.delta);
    for (const Segment& s : segments)
        be16(out, s.rangeOffset);
    for (const std::uint32_t g : glyphs)
        be16(out, g);
    return out;
}

struct Encoding {
    int platform;
    int encoding;
    QByteArray subtable;
};

inline Table cmap(const std::vector<Encoding>& encodings) {
    QByteArray out;
    be16(out, 0);
    be16(out, std::uint32_t(encodings.size()));
    std::uint32_t at = 4 + 8 * std::uint32_t(encodings.size());
    QByteArray data;
    for (const Encoding& e : encodings) {
        be16(out, e.platform), be16(out, e.encoding);
        // Subtable offsets count from the start of the cmap table, not of the file.
        be32(out, at + std::uint32_t(data.size()));
        data.append(e.subtable);
    }
    return {"cmap", out + data};
}

// unitsPerEm sits at byte 18. The table ends right after it, shorter than a real one.
inline Table head(std::uint32_t unitsPerEm) {
    QByteArray out(18, '\0');
    be16(out, unitsPerEm);
    return {"head", out};
}

// The two heights sit at bytes 74 and 76, so the default 78 just holds them; a length of 70 cuts
// both off.
inline Table os2(std::uint32_t winAscent, std::uint32_t winDescent, int length = 78) {
    QByteArray out(74, '\0');
    be16(out, winAscent);
    be16(out, winDescent);
    out.resize(length, '\0');
    return {"OS/2", out};
}

// The values are signed and sit at bytes 4 and 6; -300 is stored as 0xFED4.
inline Table hhea(std::int16_t ascender, std::int16_t descender) {
    QByteArray out(4, '\0');
    be16(out, std::uint16_t(ascender));
    be16(out, std::uint16_t(descender));
    return {"hhea", out};
}

} // namespace kestro::test::font_bytes
