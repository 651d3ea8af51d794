// Feeds arbitrary bytes to the media-server answer reader: it accepts exactly the JSON
// nlohmann's parser accepts, builds the same tree, refuses JSON nested deeper than 64 levels
// with a format error that says so, and the records read from what it built fail only with the
// format error.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "data/models/emby/emby_chapter_info.h"
#include "data/models/emby/emby_item.h"
#include "data/models/emby/emby_json.h"
#include "data/models/emby/emby_library.h"
#include "data/models/emby/emby_playback_info.h"
#include "data/models/emby/emby_user.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;
using Json = nlohmann::ordered_json;

namespace {

std::size_t depthOf(const Json& value) {
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const Json& inner : value)
            deepest = std::max(deepest, depthOf(inner));
        ++deepest;
    }
    return deepest;
}

// Each record's reader on the value: it reads it or refuses it with the format error.
template <typename Read> void readRecord(Read read, const Json& value) {
    try {
        read(value);
    } catch (const MediaServerFormatError&) {
    }
}

void readRecords(const Json& value) {
    readRecord([](const Json& v) { EmbyItem::fromServer(v); }, value);
    readRecord([](const Json& v) { EmbyLibrary::fromServer(v); }, value);
    readRecord([](const Json& v) { EmbyUser::fromServer(v); }, value);
    readRecord([](const Json& v) { EmbyAuthResult::fromServer(v); }, value);
    readRecord([](const Json& v) { EmbyPlaybackInfo::fromServer(v); }, value);
    readRecord([](const Json& v) { EmbyChapterInfo::fromServer(v); }, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const Json theirs = Json::parse(begin, begin + size, nullptr, /*allow_exceptions=*/false);
    std::optional<Json> ours;
    try {
        ours = parseEmbyJson(begin, begin + size, QStringLiteral("The answer"));
    } catch (const MediaServerFormatError& refused) {
        if (refused.message() == QStringLiteral("The answer nests deeper than 64 levels")) {
            // Refused at the 65th level, whatever follows it.
            require(theirs.is_discarded() || depthOf(theirs) > 64);
        } else {
            require(refused.message() ==
                    QStringLiteral("The answer would take more than 6 times its size in memory"));
        }
        return 0;
    }
    require(ours.has_value() != theirs.is_discarded());
    if (!ours)
        return 0;
    require(depthOf(*ours) <= 64);
    require(ours->dump() == theirs.dump());

    readRecords(*ours);
    if (ours->is_object()) {
        for (const char* list : {"Items", "MediaSources", "Chapters"}) {
            const auto found = ours->find(list);
            if (found != ours->end() && found->is_array()) {
                for (const Json& element : *found)
                    readRecords(element);
            }
        }
    } else if (ours->is_array()) {
        for (const Json& element : *ours)
            readRecords(element);
    }
    return 0;
}
