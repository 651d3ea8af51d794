/*
 * Maps a source type's key to its fixed display data, such as label, icon name and colours,
 * through a small constant table searched from the front.
 */
#include "core/constants/source_brand_config.h"

#include <array>

namespace kestro {

namespace {

// No logo is bundled yet: Emby and Jellyfin show their icon like the other types.
const std::array<SourceBrandConfig, 7> kBrands{{
    {QStringLiteral("smb"), QStringLiteral("SMB"), std::nullopt, QStringLiteral("folder_shared"), 0xFF4A90E2,
     0xFF2E5C9E},
    {QStringLiteral("emby"), QStringLiteral("Emby"), std::nullopt, QStringLiteral("smart_display"), 0xFF52B54B,
     0xFF3A8536},
    {QStringLiteral("jellyfin"), QStringLiteral("Jellyfin"), std::nullopt, QStringLiteral("smart_display"),
     0xFFAA5CC3, 0xFF00A4DC},
    {QStringLiteral("webdav"), QStringLiteral("WebDAV"), std::nullopt, QStringLiteral("cloud_queue"), 0xFF5D9CAE,
     0xFF3D6B7A},
    {QStringLiteral("m3u8"), QStringLiteral("IPTV"), std::nullopt, QStringLiteral("live_tv"), 0xFF9B59B6,
     0xFF6C3D80},
    {QStringLiteral("local"), QStringLiteral("Local"), std::nullopt, QStringLiteral("folder"), 0xFF6366F1,
     0xFF4338CA},
    {QStringLiteral("playlist"), QStringLiteral("Playlist"), std::nullopt, QStringLiteral("queue_music"),
     0xFFF5A623, 0xFFC27D12},
}};

} // namespace

// The match is exact and case-sensitive: "webdav" gives the fourth row, but "WebDAV" matches none.
// The reference points into the table, so callers need not copy it.
const SourceBrandConfig& SourceBrandConfig::of(const QString& key) {
    for (const SourceBrandConfig& brand : kBrands) {
        if (brand.key == key)
            return brand;
    }
    // An unknown or empty key gets the first row, now "smb", so putting another row first changes
    // this fallback.
    return kBrands.front();
}

} // namespace kestro
