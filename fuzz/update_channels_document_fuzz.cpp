// Feeds arbitrary bytes to the update channels document reader: it must never throw, must answer
// a document or one fatal reason, warn only about a document it keeps, and read the same bytes
// the same way twice.

#include <cstddef>
#include <cstdint>

#include "domain/remote_flags/download_host.h"
#include "domain/update/update_channels_document.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    // Release addresses are checked against the download host, which this build leaves empty.
    DownloadHost::instance().value = QStringLiteral("dl.example");
    const UpdateChannelsTarget target =
        input.choice(2) == 0 ? UpdateChannelsTarget::production : UpdateChannelsTarget::staging;
    const QByteArray bytes = input.rest();
    const UpdateChannelsParseResult first = parseUpdateChannels(bytes, target);
    require(first.document.has_value() != first.fatal.has_value());
    require(first.document || first.warnings.isEmpty());
    require(bytes.size() <= kUpdateChannelsMaxBytes || first.fatal.has_value());
    const UpdateChannelsParseResult again = parseUpdateChannels(bytes, target);
    require(again.document == first.document && again.fatal == first.fatal &&
            again.detail == first.detail && again.warnings == first.warnings);
    return 0;
}
