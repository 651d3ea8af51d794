/*
 * Reads the family name, the covered characters and the line height of a font straight from the
 * tables in its file. Each public reader opens the file anew, checks the font header, finds its
 * table in the face's directory and reads only the parts it needs. Numbers in the file are
 * big-endian, and sizes and counts are checked before they steer a read or a loop. A failure at
 * any step ends in an empty result, or in 0 for the face count. The descriptor moves along with
 * the face that uses it and closes when that owner goes.
 */
#include "domain/subtitle/font_tables.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCollectionTag = 0x74746366; // "ttcf"
constexpr std::array<std::uint32_t, 4> kSfntVersions = {0x00010000, 0x4F54544F, 0x74727565,
                                                        0x74797031};
// This and the limits below bound counts and sizes taken from the file, so that a damaged number
// cannot ask for a huge read or a very long loop.
constexpr std::uint32_t kMaxFaces = 4096;
constexpr int kMaxTables = 256;
constexpr int kMaxNameRecords = 4096;
constexpr std::int64_t kMaxNameTableBytes = 1'048'576;
constexpr int kMaxCmapRecords = 64;
constexpr int kMaxSegCountX2 = 20'000;
// Room for 174,762 groups of 12 bytes.
constexpr std::uint64_t kMaxGroupBytes = 2'097'152;

// These readers check no bounds: the caller must have made sure that two, or for u32 four, bytes
// are there. The bytes 01 02 read as 258.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
// The same 16 bits taken as two's complement: 0xFF38 gives -200.
std::int16_t s16(const std::uint8_t* p) { return std::int16_t(u16(p)); }
std::uint32_t u32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

bool isSfntVersion(std::uint32_t version) {
    return std::find(kSfntVersions.begin(), kSfntVersions.end(), version) != kSfntVersions.end();
}

// A read-only descriptor, closed with its owner; errors while closing are of no interest.
class FontFile {
public:
    static std::optional<FontFile> open(const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        // Takes ownership before fstat, so the descriptor is also closed when that call fails.
        FontFile file(fd);
        struct stat facts {};
        if (::fstat(fd, &facts) != 0)
            return std::nullopt;
        file.length_ = facts.st_size;
        return file;
    }
    // The source is left with -1; otherwise both destructors would close the same descriptor.
    FontFile(FontFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), length_(other.length_) {}
    FontFile& operator=(FontFile&&) = delete;
    ~FontFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // The length taken at open: nothing past it is ever read, even if the file grows.
    std::int64_t length() const { return length_; }

    // `count` bytes at `offset`; empty when the span is negative, empty or passes the length
    // taken at open. A file that shrank since gives fewer bytes, which callers refuse.
    Bytes readAt(std::int64_t offset, std::int64_t count) const {
        // Compares by subtraction, as offset + count could overflow. The test of count against the
        // length comes first and keeps the difference from going negative.
        if (offset < 0 || count < 1 || count > length_ || offset > length_ - count)
            return {};
        Bytes bytes(static_cast<std::size_t>(count));
        std::int64_t done = 0;
        while (done < count) {
            // pread takes its own position and may return less than asked, hence the loop. A call
            // interrupted by a signal is repeated; the end of the file or another error stops it.
            const ssize_t got = ::pread(fd_, bytes.data() + done, std::size_t(count - done),
                                        off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // Cut to what was really read, so the callers' size checks notice a short read.
        bytes.resize(std::size_t(done));
        return bytes;
    }

private:
    explicit FontFile(int fd) : fd_(fd) {}

    int fd_ = -1;
    std::int64_t length_ = 0;
};

// Both values are in bytes, and the offset counts from the start of the file, also for a face
// inside a collection.
struct TableLocation {
    std::int64_t length = 0;
    std::int64_t offset = 0;
};

// One open face of a file: where its table directory is and how many records it holds.
class FontFaceTables {
public:
    // Accepts a plain font, where only face 0 exists, or a collection, where the index picks the
    // face. Either way the checks at the end see the header of the chosen face.
    static std::optional<FontFaceTables> open(const QString& path, int faceIndex) {
        std::optional<FontFile> file = FontFile::open(path);
        if (!file)
            return std::nullopt;
        Bytes header = file->readAt(0, 12);
        if (header.size() < 12)
            return std::nullopt;
        std::int64_t directory = 0;
        if (u32(header.data()) == kCollectionTag) {
            const Bytes collection = file->readAt(0, 16);
            if (collection.size() < 16)
                return std::nullopt;
            const std::uint32_t numFonts = u32(collection.data() + 8);
            // The sign is tested before the cast, which would turn -1 into a huge index.
            if (faceIndex < 0 || std::uint32_t(faceIndex) >= numFonts || numFonts > kMaxFaces)
                return std::nullopt;
            // The offsets of the faces follow the 12-byte collection header, four bytes each: the
            // entry of face 2 is at 12 + 8 = 20.
            const Bytes entry = file->readAt(12 + 4 * std::int64_t(faceIndex), 4);
            if (entry.size() < 4)
                return std::nullopt;
            directory = u32(entry.data());
            // Replaces the collection's header with the face's own, which the version and table
            // count below are read from.
            header = file->readAt(directory, 12);
            if (header.size() < 12)
                return std::nullopt;
        } else if (faceIndex != 0) {
            return std::nullopt;
        }
        const int numTables = u16(header.data() + 4);
        if (!isSfntVersion(u32(header.data())) || numTables < 1 || numTables > kMaxTables)
            return std::nullopt;
        return FontFaceTables(std::move(*file), directory, numTables);
    }

    const FontFile& file() const { return file_; }

    // Reads the directory again on each call and returns the first record with the tag. The array
    // parameter admits only four-character tags; the terminating zero is not compared. The
    // location is not checked against the file here: readAt refuses a span that passes the end.
    std::optional<TableLocation> findTable(const char (&tag)[5]) const {
        const std::int64_t size = std::int64_t(numTables_) * 16;
        const Bytes records = file_.readAt(directory_ + 12, size);
        if (std::int64_t(records.size()) < size)
            return std::nullopt;
        for (std::int64_t at = 0; at < size; at += 16) {
            const std::uint8_t* record = records.data() + at;
            // A record holds tag, checksum, offset and length, four bytes each; the length comes
            // first here because TableLocation declares it first.
            if (std::equal(record, record + 4, reinterpret_cast<const std::uint8_t*>(tag)))
                return TableLocation{u32(record + 12), u32(record + 8)};
        }
        return std::nullopt;
    }

private:
    FontFaceTables(FontFile file, std::int64_t directory, int numTables)
        : file_(std::move(file)), directory_(directory), numTables_(numTables) {}

    FontFile file_;
    std::int64_t directory_ = 0;
    int numTables_ = 0;
};

// Keeps the face, and with it the open descriptor, beside the location, so that the caller can go
// on reading.
struct OpenTable {
    FontFaceTables face;
    TableLocation table;
};

// The face opened and the named table found in it, or nothing.
std::optional<OpenTable> openTable(const QString& path, int faceIndex, const char (&tag)[5]) {
    std::optional<FontFaceTables> face = FontFaceTables::open(path, faceIndex);
    if (!face)
        return std::nullopt;
    const std::optional<TableLocation> table = face->findTable(tag);
    if (!table)
        return std::nullopt;
    return OpenTable{std::move(*face), *table};
}

// The members stand in the order of the six 16-bit numbers of a record, which the brace
// initialisation in familyFromNameTable relies on. The offset counts from the start of the string
// storage, not of the table.
struct NameRecord {
    int platformId = 0;
    int encodingId = 0;
    int languageId = 0;
    int nameId = 0;
    int length = 0;
    int offset = 0;
};

std::optional<QString> decodeName(const Bytes& table, int stringOffset, const NameRecord& record) {
    const std::int64_t start = std::int64_t(stringOffset) + record.offset;
    const std::int64_t end = start + record.length;
    // Testing the end is enough: all parts are unsigned 16-bit values, so the start is neither
    // negative nor past the end.
    if (end > std::int64_t(table.size()))
        return std::nullopt;
    QString text;
    if (record.platformId == 0 || record.platformId == 3) {
        // These platforms store two bytes per code unit, so an odd length cannot be a whole
        // string.
        if (record.length % 2 != 0)
            return std::nullopt;
        // Code units as they are: an unpaired surrogate stays one.
        text.resize(record.length / 2);
        for (std::int64_t at = start; at < end; at += 2)
            text[(at - start) / 2] = QChar(char16_t(u16(table.data() + at)));
    } else if (record.platformId == 1) {
        text = QString::fromLatin1(reinterpret_cast<const char*>(table.data() + start),
                                   record.length);
    } else {
        return std::nullopt;
    }
    // An empty name counts as none, which lets the caller try the next name ID.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> familyFromNameTable(const Bytes& table) {
    if (table.size() < 6)
        return std::nullopt;
    const int count = u16(table.data() + 2);
    const int stringOffset = u16(table.data() + 4);
    if (count == 0 || count > kMaxNameRecords)
        return std::nullopt;
    std::vector<NameRecord> records;
    // A table cut inside its record array still yields the records that are complete.
    for (std::int64_t i = 0; i < count && 6 + 12 * (i + 1) <= std::int64_t(table.size()); ++i) {
        const std::uint8_t* r = table.data() + 6 + 12 * i;
        records.push_back({u16(r), u16(r + 2), u16(r + 4), u16(r + 6), u16(r + 8), u16(r + 10)});
    }
    // Prefers the Windows Unicode record in US English and returns it at once. Failing that, the
    // last Windows Unicode record wins, and without one the first record of any kind. The pointer
    // leads into records, which must not change while it is in use.
    const auto bestFor = [&](int nameId) -> const NameRecord* {
        const NameRecord* chosen = nullptr;
        for (const NameRecord& record : records) {
            if (record.nameId != nameId)
                continue;
            const bool windowsUnicode = record.platformId == 3 && record.encodingId == 1;
            if (windowsUnicode && record.languageId == 0x0409)
                return &record;
            if (windowsUnicode || !chosen)
                chosen = &record;
        }
        return chosen;
    };
    // 16 is the typographic family and 1 the plain one, which may carry a style such as "Light".
    // If the record chosen for 16 does not decode, 1 is tried, not another record for 16.
    for (const int nameId : {16, 1}) {
        if (const NameRecord* record = bestFor(nameId)) {
            if (std::optional<QString> name = decodeName(table, stringOffset, *record))
                return name;
        }
    }
    return std::nullopt;
}

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Reads a format 12 subtable: a 16-byte header, then groups of first code, last code and first
// glyph. The ranges come back in file order and may overlap; fromRanges puts them right. An empty
// list is a valid answer, unlike no value.
std::optional<Ranges> rangesFormat12(const FontFile& file, std::int64_t at) {
    const Bytes header = file.readAt(at, 16);
    if (header.size() < 16)
        return std::nullopt;
    const std::uint32_t numGroups = u32(header.data() + 12);
    // Computed in 64 bits, as a 32-bit product could wrap and slip under the limit.
    const std::uint64_t groupBytes = std::uint64_t(numGroups) * 12;
    if (numGroups == 0 || groupBytes > kMaxGroupBytes)
        return std::nullopt;
    const Bytes groups = file.readAt(at + 16, std::int64_t(groupBytes));
    if (groups.size() < groupBytes)
        return std::nullopt;
    Ranges ranges;
    ranges.reserve(numGroups);
    for (std::size_t g = 0; g < groupBytes; g += 12) {
        // A group starting at glyph 0 maps its first code to the missing glyph.
        const std::uint64_t start = std::uint64_t(u32(groups.data() + g)) +
                                    (u32(groups.data() + g + 8) == 0 ? 1 : 0);
        const std::uint32_t end = u32(groups.data() + g + 4);
        // Skips reversed groups and single codes mapped to glyph 0. The 64-bit start matters here:
        // 0xFFFFFFFF plus 1 stays above the end instead of wrapping to 0.
        if (end >= start)
            ranges.emplace_back(std::uint32_t(start), end);
    }
    return ranges;
}

// Reads a format 4 subtable, whose segments live in four parallel arrays: end codes, start codes,
// deltas and range offsets. A segment maps its codes either by adding the delta or through a glyph
// array, and the two kinds are collected apart.
std::optional<Ranges> rangesFormat4(const FontFile& file, std::int64_t at) {
    const Bytes header = file.readAt(at, 8);
    if (header.size() < 8)
        return std::nullopt;
    const std::int64_t length = u16(header.data() + 2);
    const std::int64_t segCountX2 = u16(header.data() + 6);
    if (length == 0 || segCountX2 < 1 || segCountX2 > kMaxSegCountX2 || segCountX2 % 2 != 0)
        return std::nullopt;
    const Bytes table = file.readAt(at, length);
    // The length must cover all four arrays, since the loop reads them unchecked. With segCountX2
    // = 4 they begin at 14, 20, 24 and 28 and end at 32, which is 16 + 4 * 4; the two bytes after
    // the end codes are padding.
    if (std::int64_t(table.size()) < length || length < 16 + 4 * segCountX2)
        return std::nullopt;
    const std::uint8_t* data = table.data();
    Ranges ranges;
    // Codes found through the glyph array. Overlapping segments of a damaged table would repeat
    // the same codes: a set of the 65,536 codes keeps the answer bounded.
    auto viaGlyphs = std::make_unique<std::bitset<65536>>();
    for (std::int64_t i = 0; i < segCountX2 / 2; ++i) {
        const std::int64_t end = u16(data + 14 + 2 * i);
        const std::int64_t start = u16(data + 16 + segCountX2 + 2 * i);
        if (end < start)
            continue;
        // Read unsigned although the format stores it signed: the sums are taken modulo 65536,
        // where both give the same glyph.
        const std::int64_t delta = u16(data + 16 + 2 * segCountX2 + 2 * i);
        const std::int64_t rangeOffsetAt = 16 + 3 * segCountX2 + 2 * i;
        const std::int64_t rangeOffset = u16(data + rangeOffsetAt);
        if (rangeOffset == 0) {
            // Only the code that delta turns into glyph 0 is unmapped.
            const std::int64_t unmapped = (65536 - delta) % 65536;
            if (unmapped < start || unmapped > end) {
                ranges.emplace_back(start, end);
            } else {
                // Splits the segment around the unmapped code: 10 to 20 with delta 65521 leaves
                // out 15 and gives 10 to 14 and 16 to 20. The usual closing segment, 0xFFFF alone
                // with delta 1, adds nothing.
                if (unmapped > start)
                    ranges.emplace_back(start, unmapped - 1);
                if (unmapped < end)
                    ranges.emplace_back(unmapped + 1, end);
            }
            continue;
        }
        for (std::int64_t c = start; c <= end; ++c) {
            // The range offset counts from the position of its own entry in the table, not from
            // the start of the glyph array.
            const std::int64_t glyphAt = rangeOffsetAt + rangeOffset + 2 * (c - start);
            // The glyph position only grows with the code: past the table, nothing more maps.
            if (glyphAt + 2 > length)
                break;
            const std::int64_t glyph = u16(data + glyphAt);
            // A stored 0 means no glyph and takes no delta; any other value is unmapped only if
            // the delta brings it to 0.
            if (glyph != 0 && (glyph + delta) % 65536 != 0)
                viaGlyphs->set(std::size_t(c));
        }
    }
    // Joins neighbouring codes into ranges: 5, 6, 7 and 9 give 5 to 7 and 9 to 9. The counter is
    // wider than 16 bits so that it can pass 65535 and end the loop.
    for (std::uint32_t c = 0; c < 65536; ++c) {
        if (!viaGlyphs->test(c))
            continue;
        const std::uint32_t start = c;
        while (c + 1 < 65536 && viaGlyphs->test(c + 1))
            ++c;
        ranges.emplace_back(start, c);
    }
    return ranges;
}

// One kind of subtable to look for; without an encodingId, any encoding of the platform will do.
struct CmapPriority {
    int platformId;
    std::optional<int> encodingId;
    int format;
};

// Best first: format 12 can describe codes above 0xFFFF, which format 4 cannot.
constexpr std::array<CmapPriority, 4> kCmapPriorities = {{
    {3, 10, 12},
    {0, std::nullopt, 12},
    {3, 1, 4},
    {0, std::nullopt, 4},
}};

} // namespace

// Builds the flat list of start, end, start, end that contains searches: ascending, with a gap
// between neighbouring ranges. The ranges 5–9, 10–12, 20–25 and 22–23 become 5, 12, 20, 25.
CodepointCoverage CodepointCoverage::fromRanges(Ranges ranges) {
    std::erase_if(ranges, [](const auto& range) { return range.second < range.first; });
    std::sort(ranges.begin(), ranges.end());
    CodepointCoverage coverage;
    std::vector<std::uint32_t>& flat = coverage.ranges_;
    flat.reserve(ranges.size() * 2);
    for (const auto& [start, end] : ranges) {
        // The last number in the list is the end of the latest range. Adding 1 in 64 bits keeps an
        // end of 0xFFFFFFFF from wrapping to 0.
        if (!flat.empty() && std::uint64_t(start) <= std::uint64_t(flat.back()) + 1)
            flat.back() = std::max(flat.back(), end);
        else
            flat.insert(flat.end(), {start, end});
    }
    return coverage;
}

// Binary search over pairs, relying on the order fromRanges sets up. In 5, 12, 20, 25 the code 15
// lies above the first pair and below the second, so the bounds cross and the answer is false. The
// indexes are signed because an empty list starts with hi at -1.
bool CodepointCoverage::contains(std::uint32_t codepoint) const {
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = std::ptrdiff_t(ranges_.size() / 2) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (codepoint < ranges_[std::size_t(2 * mid)])
            hi = mid - 1;
        else if (codepoint <= ranges_[std::size_t(2 * mid + 1)])
            return true;
        else
            lo = mid + 1;
    }
    return false;
}

// Looks only at the first 12 bytes, so a face that is counted may still fail to open in the other
// readers.
int readFontFaceCount(const QString& path) {
    const std::optional<FontFile> file = FontFile::open(path);
    if (!file)
        return 0;
    const Bytes header = file->readAt(0, 12);
    if (header.size() < 12)
        return 0;
    if (u32(header.data()) == kCollectionTag) {
        const std::uint32_t numFonts = u32(header.data() + 8);
        return numFonts == 0 || numFonts > kMaxFaces ? 0 : int(numFonts);
    }
    return isSfntVersion(u32(header.data())) ? 1 : 0;
}

std::optional<QString> readFontFamilyName(const QString& path, int faceIndex) {
    const std::optional<OpenTable> name = openTable(path, faceIndex, "name");
    if (!name || name->table.length <= 0 || name->table.length > kMaxNameTableBytes)
        return std::nullopt;
    const Bytes table = name->face.file().readAt(name->table.offset, name->table.length);
    // A short read means the file shrank or failed meanwhile; a partial table is refused.
    if (std::int64_t(table.size()) < name->table.length)
        return std::nullopt;
    return familyFromNameTable(table);
}

std::optional<CodepointCoverage> readCodepointCoverage(const QString& path, int faceIndex) {
    const std::optional<OpenTable> opened = openTable(path, faceIndex, "cmap");
    if (!opened)
        return std::nullopt;
    const FontFile& file = opened->face.file();
    const TableLocation* cmap = &opened->table;
    const Bytes header = file.readAt(cmap->offset, 4);
    if (header.size() < 4)
        return std::nullopt;
    const int numTables = u16(header.data() + 2);
    if (numTables == 0 || numTables > kMaxCmapRecords)
        return std::nullopt;
    const Bytes records = file.readAt(cmap->offset + 4, std::int64_t(numTables) * 8);
    if (std::int64_t(records.size()) < std::int64_t(numTables) * 8)
        return std::nullopt;
    // Priorities form the outer loop, so the best kind wins wherever its record stands in the
    // table.
    for (const CmapPriority& priority : kCmapPriorities) {
        for (int k = 0; k < numTables; ++k) {
            const std::uint8_t* record = records.data() + 8 * k;
            if (u16(record) != priority.platformId ||
                (priority.encodingId && u16(record + 2) != *priority.encodingId))
                continue;
            // Subtable offsets count from the start of the cmap table.
            const std::int64_t at = cmap->offset + std::int64_t(u32(record + 4));
            const Bytes format = file.readAt(at, 2);
            // The platform alone does not settle the format, so a record of another format is
            // passed over and the search goes on.
            if (format.size() < 2 || u16(format.data()) != priority.format)
                continue;
            // The first match decides, sound or not.
            const std::optional<Ranges> ranges =
                priority.format == 12 ? rangesFormat12(file, at) : rangesFormat4(file, at);
            if (!ranges)
                return std::nullopt;
            return CodepointCoverage::fromRanges(*ranges);
        }
    }
    return std::nullopt;
}

// Gives the line height as a multiple of the em size, from the Windows metrics of OS/2 or else
// from hhea. All tables are read through the one face opened for head. With 2048 units per em,
// 1900 above and 500 below the baseline give 2400 / 2048, about 1.17.
std::optional<double> readFontWinHeightPerEm(const QString& path, int faceIndex) {
    const std::optional<OpenTable> head = openTable(path, faceIndex, "head");
    if (!head)
        return std::nullopt;
    const FontFaceTables& face = head->face;
    const FontFile& file = face.file();
    const Bytes headBytes = file.readAt(head->table.offset, 20);
    if (headBytes.size() < 20)
        return std::nullopt;
    const int unitsPerEm = u16(headBytes.data() + 18);
    if (unitsPerEm == 0)
        return std::nullopt;
    // The two Windows metrics end at byte 78, and older tables may be shorter. A missing or short
    // table, or a sum of 0, leads on to hhea.
    if (const std::optional<TableLocation> os2 = face.findTable("OS/2"); os2 && os2->length >= 78) {
        const Bytes win = file.readAt(os2->offset + 74, 4);
        if (win.size() == 4) {
            const int height = u16(win.data()) + u16(win.data() + 2);
            if (height > 0)
                return double(height) / unitsPerEm;
        }
    }
    if (const std::optional<TableLocation> hhea = face.findTable("hhea"); hhea && hhea->length >= 8) {
        const Bytes metrics = file.readAt(hhea->offset + 4, 4);
        if (metrics.size() == 4) {
            // The descender is signed and normally negative, so it is subtracted: 900 and -300
            // give 1200.
            const int height = s16(metrics.data()) - s16(metrics.data() + 2);
            if (height > 0)
                return double(height) / unitsPerEm;
        }
    }
    return std::nullopt;
}

} // namespace kestro
