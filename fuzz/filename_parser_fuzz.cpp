// Feeds arbitrary file, folder and path names to the filename parser: it must never crash, never
// hang, and keep the shape of its results.

#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "domain/media/filename_parser.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

// An absent line and an empty one both become nullopt: for "a", "", "b", index 1 gives nullopt and
// index 2 gives "b".
std::optional<QString> field(const QStringList& fields, qsizetype i) {
    if (i >= fields.size() || fields[i].isEmpty())
        return std::nullopt;
    return fields[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList fields = fuzz::fieldsOf(data, size);
    // Empty input yields no fields, and value(0) then gives a null string, so the parser meets
    // that case too.
    const QString fileName = fields.value(0);
    const auto parent = field(fields, 1);
    const auto grandParent = field(fields, 2);

    const ParsedMediaInfo info = FilenameParser::parse(fileName, parent, grandParent);
    // A NaN fails both comparisons, so it is caught here as well.
    require(info.confidence >= 0.0 && info.confidence <= 1.0);
    switch (info.kind) {
    case MediaKind::unknown:
        // An unrecognised name must leave no partial findings behind, not even a changed
        // confidence.
        require(info == ParsedMediaInfo{});
        break;
    case MediaKind::movie:
        require(info.productionYear && !info.seriesName && !info.seasonNumber &&
                !info.episodeNumber);
        break;
    case MediaKind::episode:
        // A season without an episode number is enough.
        require(info.episodeNumber || info.seasonNumber);
        break;
    default:
        require(false);
    }
    // Holds for every kind that carries a year. The upper bound moves with the clock: during 2024
    // it is 2027.
    if (info.productionYear)
        require(*info.productionYear >= 1900 &&
                *info.productionYear <= QDate::currentDate().year() + 3);
    require(!info.seasonNumber || *info.seasonNumber >= 0);
    require(!info.episodeNumber || *info.episodeNumber >= 0);

    // The answer is ignored; only a crash or hang counts.
    FilenameParser::isSeasonFolder(parent);

    const auto metadata =
        FilenameParser::buildPlayerMetadata(fileName, field(fields, 3), qint64(size));
    require(metadata.contains("embyType") && metadata.contains("durationSeconds"));
    return 0;
}
