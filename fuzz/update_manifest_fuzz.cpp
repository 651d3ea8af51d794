// Feeds arbitrary bytes to the old update manifest's reader: it may refuse them only with
// ManifestFormatException or a JSON syntax error, and a record it accepts must survive its own
// JSON form unchanged.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "domain/remote_flags/download_host.h"
#include "domain/update/android_update_info.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DownloadHost::instance().value = QStringLiteral("dl.example");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    AndroidUpdateInfo info;
    try {
        info = AndroidUpdateInfo::fromManifest(bytes);
    } catch (const ManifestFormatException&) {
        return 0;
    } catch (const nlohmann::ordered_json::parse_error&) {
        return 0;
    }
    require(AndroidUpdateInfo::fromJson(info.toJson()) == info);
    return 0;
}
