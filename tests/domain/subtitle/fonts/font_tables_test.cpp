// The font-file table reader on hand-built files, each damaged in one field, and on the Noto
// collection the app ships.
#include <gtest/gtest.h>

#include <QFile>

#include "domain/subtitle/font_tables.h"
#include "domain/subtitle/fonts/font_bytes.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace test::font_bytes;
using Flat = std::vector<std::uint32_t>;

// What the reader answers for one face of a file.
struct Answers {
    // The defaults, 0 faces and no answers, are also what is expected for a missing or
    // unrecognised file.
    int faceCount = 0;
    std::optional<QString> family;
    std::optional<Flat> coverage;
    std::optional<double> winHeightPerEm;
    bool operator==(const Answers&) const = default;
};

// Prints coverage in hex, as the cases write it, and switches back to decimal after each number so
// that later output isn't affected.
void PrintTo(const Answers& a, std::ostream* os) {
    *os << "faces " << a.faceCount << ", family "
        << (a.family ? a.family->toStdString() : std::string("none")) << ", coverage ";
    if (a.coverage) {
        for (const std::uint32_t v : *a.coverage)
            *os << std::hex << v << std::dec << ' ';
    } else {
        *os << "none ";
    }
    *os << ", height " << (a.winHeightPerEm ? std::to_string(*a.winHeightPerEm) : "none");
}

// Asks each reader separately with the path, so one damaged table shouldn't cost the answers that
// come from the others. Missing coverage and coverage without ranges stay distinct.
Answers read(const QString& path, int faceIndex) {
    const std::optional<CodepointCoverage> coverage = readCodepointCoverage(path, faceIndex);
    return {readFontFaceCount(path), readFontFamilyName(path, faceIndex),
            coverage ? std::optional<Flat>(coverage->ranges()) : std::nullopt,
            readFontWinHeightPerEm(path, faceIndex)};
}

// A sound face: family "Sample", A to Z mapped, height (800 + 200) / 1000.
std::vector<Table> soundTables() {
    return {familyName(QStringLiteral("Sample")), cmap({{3, 10, format12({{0x41, 0x5A, 1}})}}),
            head(1000), os2(800, 200)};
}

// A format-12 subtable in a table at 44, then a cmap at 72 whose one record points
// 0xFFFFFFE4 bytes on: past the file, or back at 44 when the sum is taken in 32 bits.
QByteArray wrappingCmap() {
    // The directory takes 12 + 2 * 16 = 44 bytes and the subtable 28, which puts the cmap at 72.
    // 72 + 0xFFFFFFE4 is 2^32 + 44, so a sum cut to 32 bits would find the sound subtable and
    // wrongly answer with coverage.
    QByteArray records;
    be16(records, 0), be16(records, 1);
    be16(records, 3), be16(records, 10), be32(records, 0xFFFFFFE4u);
    return face({{"zzzz", format12({{0x41, 0x5A, 1}})}, {"cmap", records}});
}

TEST(FontTablesTest, DamagedFilesAnswerNothingAndSoundPartsStillAnswer) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int faceIndex;
        Answers expected;
    };
    const Answers sound{1, QStringLiteral("Sample"), Flat{0x41, 0x5A}, 1.0};
    // The file still counts as one face, but nothing can be read from it.
    const Answers unopenable{1, {}, {}, {}};
    QByteArray unknownVersion = face(soundTables());
    // Damages the first byte of the version, leaving every table intact.
    unknownVersion[0] = 'x';
    // The name table for "X" is 6 + 12 + 2 = 20 bytes long, so a length of 19 cuts its string
    // short. An OS/2 of 70 bytes ends before its heights, so hhea gives (900 + 300) / 1000 = 1.2.
    // In the last case OS/2 sums to 0 and hhea to -10, and neither is usable as a height. A wrong
    // face index in a collection still reports the number of faces.
    const std::vector<Case> cases = {
        {"sound face", face(soundTables()), 0, sound},
        {"shorter than 12 bytes", face(soundTables()).left(11), 0, {}},
        {"unknown sfnt version", unknownVersion, 0, {}},
        {"face 1 of a single face", face(soundTables()), 1, unopenable},
        {"numTables 0", face(soundTables(), 0, 0x00010000, 0), 0, unopenable},
        {"numTables 300", face(soundTables(), 0, 0x00010000, 300), 0, unopenable},
        {"OTTO version", face(soundTables(), 0, 0x4F54544F), 0, sound},
        {"collection, second face", collection({soundTables(), soundTables()}), 1,
         {2, QStringLiteral("Sample"), Flat{0x41, 0x5A}, 1.0}},
        {"collection, one past the last face", collection({soundTables(), soundTables()}), 2,
         {2, {}, {}, {}}},
        {"collection of 0 faces", collection({soundTables()}, 0), 0, {}},
        {"collection of 5000 faces", collection({soundTables()}, 5000), 0, {}},
        // Offsets near 2^32: a 32-bit sum would wrap below the file length.
        {"name table at 0xFFFFFFF0",
         face({{"name", nameTable({{3, 1, 0x0409, 1, utf16("X")}}), 0xFFFFFFF0u, 0x20}}), 0,
         unopenable},
        {"name table longer than the file",
         face({{"name", nameTable({{3, 1, 0x0409, 1, utf16("X")}}), std::nullopt, 4096}}), 0,
         unopenable},
        {"name record past its table",
         face({{"name", nameTable({{3, 1, 0x0409, 1, utf16("X")}}), std::nullopt, 19}}), 0,
         unopenable},
        {"format 12 with 0x15555556 groups (x12 wraps to 8 in 32 bits)",
         face({cmap({{3, 10, format12({{0x41, 0x5A, 1}}, 0x15555556u)}})}), 0, unopenable},
        {"format 12 groups past the file",
         face({cmap({{3, 10, format12({{0x41, 0x5A, 1}}, 1000)}})}), 0, unopenable},
        // The subtable offset wraps, in 32 bits, onto a sound subtable before the cmap.
        {"cmap subtable offset near 2^32", wrappingCmap(), 0, unopenable},
        {"head with unitsPerEm 0", face({head(0), os2(800, 200)}), 0, unopenable},
        {"OS/2 of 70 bytes takes hhea", face({head(1000), os2(800, 200, 70), hhea(900, -300)}),
         0, {1, {}, {}, 1.2}},
        {"both sums 0 or less", face({head(1000), os2(0, 0), hhea(-10, 0)}), 0, unopenable},
    };
    test::TempDir dir;
    // The case name doubles as the file name, so names must differ for each case to keep its own
    // file.
    for (const Case& c : cases) {
        const QString path = dir.writeFile(QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(read(path, c.faceIndex), c.expected) << c.name;
    }
    EXPECT_EQ(read(dir.filePath(QStringLiteral("missing.ttf")), 0), Answers{});
}

TEST(FontTablesTest, TheFamilyComesFromTheBestNameRecord) {
    struct Case {
        const char* name;
        std::vector<NameEntry> entries;
        std::optional<QString> family;
    };
    // Name id 16 is preferred to id 1 wherever it stands in the table. Within one id, a US English
    // Windows record ends the search. Failing that, a later Windows Unicode record replaces an
    // earlier one, and another platform's record never replaces a Windows one: Mac, Windows,
    // Unicode gives "Windows". A text that is empty or can't be decoded counts as missing, which
    // is why three bytes of UTF-16 under id 16 fall back to id 1.
    const std::vector<Case> cases = {
        {"en-US wins at once",
         {{3, 1, 0x0804, 1, utf16("Chinese")}, {3, 1, 0x0409, 1, utf16("English")},
          {3, 1, 0x0404, 1, utf16("Later")}},
         QStringLiteral("English")},
        {"otherwise the last Windows Unicode record",
         {{3, 1, 0x0804, 1, utf16("Chinese")}, {3, 1, 0x0404, 1, utf16("Taiwan")}},
         QStringLiteral("Taiwan")},
        {"a Windows Unicode record replaces another platform's",
         {{1, 0, 0, 1, "Mac"}, {3, 1, 0x0804, 1, utf16("Windows")}, {0, 3, 0, 1, utf16("Uni")}},
         QStringLiteral("Windows")},
        {"Macintosh bytes are one character each", {{1, 0, 0, 1, "Caf\xE9"}},
         QStringLiteral("Caf\u00E9")},
        {"the typographic family comes first",
         {{3, 1, 0x0409, 1, utf16("Sample Light")}, {3, 1, 0x0409, 16, utf16("Sample")}},
         QStringLiteral("Sample")},
        {"an odd UTF-16 length falls back to the family",
         {{3, 1, 0x0409, 16, QByteArray("\0S\0", 3)}, {3, 1, 0x0409, 1, utf16("Family")}},
         QStringLiteral("Family")},
        {"code units are kept as they are", {{3, 1, 0x0409, 1, QByteArray::fromHex("d800")}},
         QString(QChar(0xD800))},
        {"an unknown platform decodes nothing", {{2, 0, 0, 1, "ISO"}}, std::nullopt},
        {"empty texts are none", {{3, 1, 0x0409, 16, ""}, {3, 1, 0x0409, 1, ""}}, std::nullopt},
        {"no family records", {{3, 1, 0x0409, 4, utf16("Full")}}, std::nullopt},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // The face holds a name table and nothing else, so the family must be readable without the
        // other tables.
        const QString path =
            dir.writeFile(QString::fromUtf8(c.name), face({{"name", nameTable(c.entries)}}));
        EXPECT_EQ(readFontFamilyName(path, 0), c.family) << c.name;
    }
}

TEST(FontTablesTest, TheFirstMatchingSubtableDecidesTheCoverage) {
    struct Case {
        const char* name;
        std::vector<Encoding> encodings;
        std::optional<Flat> ranges;
    };
    // Format 4 closes with a 0xFFFF segment; its delta of 1 turns 0xFFFF into glyph 0, so it maps
    // nothing. The first segment maps a to c.
    const QByteArray abc = format4({{0x61, 0x63, 0}, {0xFFFF, 0xFFFF, 1}});
    // Glyph 0 means "not mapped" and cuts ranges. With delta 0x10000 - 0x15, code 0x15 becomes
    // glyph 0 and 0x10..0x20 splits into 0x10..0x14 and 0x16..0x20. A glyph of 5 with delta
    // 0x10000 - 5 also ends at 0. An empty list means that a subtable was read and maps nothing;
    // no value means that none could be used. A segCountX2 of 40 would need 16 + 4 * 40 = 176
    // bytes where the subtable has 24.
    const std::vector<Case> cases = {
        {"format 12 before format 4",
         {{3, 1, abc}, {3, 10, format12({{0x4E00, 0x9FFF, 5}})}}, Flat{0x4E00, 0x9FFF}},
        {"(3,10) pointing at format 4 serves no priority", {{3, 10, abc}}, std::nullopt},
        {"a damaged first match hides a sound later one",
         {{3, 10, format12({}, 0)}, {3, 1, abc}}, std::nullopt},
        {"Unicode platform, any encoding", {{0, 4, format12({{0x100, 0x17F, 3}})}},
         Flat{0x100, 0x17F}},
        {"glyph 0 at a group's start is not mapped",
         {{3, 10, format12({{0x20, 0x7E, 0}, {0x7F, 0x7F, 0}})}}, Flat{0x21, 0x7E}},
        {"a final 0xFFFF segment adds nothing", {{3, 1, abc}}, Flat{0x61, 0x63}},
        {"delta turning a code into glyph 0", {{3, 1, format4({{0x10, 0x20, 0x10000 - 0x15}})}},
         Flat{0x10, 0x14, 0x16, 0x20}},
        {"delta at the segment's first code", {{3, 1, format4({{0, 3, 0}})}}, Flat{1, 3}},
        // Segment 0x61..0x65 reads its glyphs right after the idRangeOffset array (offset 2):
        // 5, 0, 7, then the table ends, so 0x64 and 0x65 are not mapped.
        {"glyph array with a hole and an early end",
         {{3, 1, format4({{0x61, 0x65, 0, 2}}, {5, 0, 7})}}, Flat{0x61, 0x61, 0x63, 0x63}},
        {"glyph whose delta makes 0", {{3, 1, format4({{0x61, 0x61, 0x10000 - 5, 2}}, {5})}},
         Flat{}},
        {"idRangeOffset past the subtable", {{3, 1, format4({{0x61, 0x65, 0, 0xFFF0}}, {5})}},
         Flat{}},
        {"odd segCountX2", {{3, 1, format4({{0x61, 0x63, 0}}, {}, 3)}}, std::nullopt},
        {"segCountX2 beyond the subtable", {{3, 1, format4({{0x61, 0x63, 0}}, {}, 40)}},
         std::nullopt},
        {"no usable record", {{1, 0, format4({{0x61, 0x63, 0}})}}, std::nullopt},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const QString path = dir.writeFile(QString::fromUtf8(c.name), face({cmap(c.encodings)}));
        const std::optional<CodepointCoverage> coverage = readCodepointCoverage(path, 0);
        // ranges() is flat: first and last code of each range in turn, both included.
        EXPECT_EQ(coverage ? std::optional<Flat>(coverage->ranges()) : std::nullopt, c.ranges)
            << c.name;
    }
}

TEST(FontTablesTest, RangesMergeSortAndAnswerContains) {
    // 20 and 21 are neighbours, so the first two ranges join, and 15..18 already lies inside.
    const CodepointCoverage merged = CodepointCoverage::fromRanges({{10, 20}, {21, 30}, {15, 18}});
    EXPECT_EQ(merged.ranges(), (Flat{10, 30}));
    // A range whose end is before its start is dropped, so neither of its bounds is contained.
    const CodepointCoverage empty = CodepointCoverage::fromRanges({{5, 4}});
    EXPECT_TRUE(empty.ranges().empty());
    EXPECT_FALSE(empty.contains(4));
    EXPECT_FALSE(empty.contains(5));

    // Given out of order, with a range of one code and one that ends at the largest 32-bit value,
    // where "end + 1" would wrap to 0 and could merge wrongly.
    const CodepointCoverage c =
        CodepointCoverage::fromRanges({{300, 400}, {0, 0}, {50, 60}, {0xFFFFFFF0u, 0xFFFFFFFFu}});
    EXPECT_EQ(c.ranges(), (Flat{0, 0, 50, 60, 300, 400, 0xFFFFFFF0u, 0xFFFFFFFFu}));
    // Probes both ends of ranges and a point inside; the loop below probes the codes just outside
    // them.
    for (const std::uint32_t in : {0u, 50u, 55u, 60u, 300u, 400u, 0xFFFFFFFFu})
        EXPECT_TRUE(c.contains(in)) << in;
    for (const std::uint32_t out : {1u, 49u, 61u, 299u, 401u, 0xFFFFFFEFu})
        EXPECT_FALSE(c.contains(out)) << out;
}

} // namespace
} // namespace kestro
