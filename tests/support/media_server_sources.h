#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "data/models/media_source.h"
#include "domain/media/media_item.h"
#include "support/fake_media_server.h"

namespace kestro::test {

// A source "src-1" of the fake's kind, signed in as Ana on device "device-1", reaching the
// fake at `base` (its own base URL when empty, or a relay's); `userId` replaces Ana's id.
inline MediaSource mediaServerSource(FakeMediaServer& server, const QString& base = {},
                                     std::optional<QString> userId = std::nullopt) {
    MediaSource source;
    source.id = QStringLiteral("src-1");
    source.type = server.kind() == MediaServerKind::Emby ? SourceType::emby : SourceType::jellyfin;
    source.config = {
        {"serverUrl", (base.isEmpty() ? server.baseUrl() : base).toStdString()},
        {"accessToken", server.signIn("Ana")},
        {"userId", userId.value_or(QString::fromStdString(server.userId("Ana"))).toStdString()},
        {"deviceId", "device-1"}};
    return source;
}

inline std::vector<QString> idsOf(const std::vector<MediaItem>& items) {
    std::vector<QString> ids;
    ids.reserve(items.size());
    for (const MediaItem& item : items)
        ids.push_back(item.id);
    return ids;
}

} // namespace kestro::test
