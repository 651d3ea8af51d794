/*
 * Turns an undecodable-video verdict into one row of the statistics overlay, with the format named
 * in the badge when its text is known and a plain badge when that text is empty.
 */
#include "presentation/pages/player/widgets/video_undecodable_notice.h"

#include "core/localization/texts.h"
#include "presentation/pages/player/player_page_texts.h"

namespace kestro {

std::optional<HudRow> videoUndecodableHudRow(const std::optional<VideoUndecodable>& verdict) {
    if (!verdict)
        return std::nullopt;
    const QString format = videoUndecodableFormat(*verdict);
    const QString value = format.isEmpty()
                              ? trId("player.videoUndecodable.badge")
                              : trId("player.videoUndecodable.badgeWithCodec", {format});
    return HudRow{trId("player.videoUndecodable.picture"), value, true};
}

} // namespace kestro
