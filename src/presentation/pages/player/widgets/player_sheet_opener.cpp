/*
 * Reads the player's tracks and the subtitle state from the registry on each call; only the
 * dialog's list is kept between calls. subtitleDialog() copies the track list into offered_ and
 * builds the options from that copy, and pickSubtitle() resolves an index against the same copy,
 * so a list that changes while the dialog is open cannot shift the pick. Changes of the subtitle
 * state reach QML through subtitlesChanged, which classBegin() connects.
 */
#include "presentation/pages/player/widgets/player_sheet_opener.h"

#include <QVariantList>

#include "core/localization/texts.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/player/player_tracks.h"
#include "domain/subtitle/subtitle_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/playback/osd_fallback_notice.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// Reads the player only when it already exists. No player and no tracks object both give an empty
// result, which the callers take as nothing to offer.
PublishedTracks publishedTracks(ProviderContainer& container) {
    if (!container.exists(playerProvider))
        return {};
    const std::shared_ptr<PlayerTracks>& tracks = container.read(playerProvider).tracks();
    return tracks ? tracks->tracks() : PublishedTracks{};
}

const SubtitleState& subtitleState(ProviderContainer& container) {
    return container.read(subtitleProvider).state();
}

} // namespace

PlayerSheetOpener::PlayerSheetOpener(QObject* parent) : QObject(parent) {}

void PlayerSheetOpener::classBegin() {
    connect(&registryOf(this).read(subtitleProvider), &NotifierBase::changed, this,
            &PlayerSheetOpener::subtitlesChanged);
}

// No selection at all and an explicit Off both count as no subtitle.
bool PlayerSheetOpener::subtitleSelected() const {
    const SubtitleState& state = subtitleState(registryOf(this));
    return state.selectedTrack && !state.selectedTrack->isOff();
}

QString PlayerSheetOpener::undrawableImageTrackId() const {
    const SubtitleState& state = subtitleState(registryOf(this));
    if (!state.selectedTrack || !imageSubtitleBlockOf(*state.selectedTrack))
        return {};
    return state.selectedTrack->id;
}

bool PlayerSheetOpener::offersAudioTrack() const {
    const PublishedTracks tracks = publishedTracks(registryOf(this));
    return tracks && !realTracks(tracks->audio).empty();
}

bool PlayerSheetOpener::offersVideoTrack() const {
    const PublishedTracks tracks = publishedTracks(registryOf(this));
    // A single video track leaves nothing to choose, while one audio track is enough for its row.
    return tracks && realTracks(tracks->video).size() >= 2;
}

QVariantMap PlayerSheetOpener::subtitleDialog() {
    offered_.clear();
    const SubtitleState& state = subtitleState(registryOf(this));
    offered_ = state.tracks;
    // Stays empty when nothing is selected; an empty optional equals no id, so no option is
    // marked.
    const std::optional<QString> selectedId =
        state.selectedTrack ? std::optional(state.selectedTrack->id) : std::nullopt;
    QVariantList options;
    for (const SubtitleTrackInfo& track : offered_) {
        const bool bitmap = isBitmapSubtitleCodec(track.codec);
        options << QVariantMap{
            {QStringLiteral("id"), track.id},
            {QStringLiteral("label"), track.isOff() ? trId("player.off") : track.title},
            {QStringLiteral("selected"), selectedId == track.id},
            {QStringLiteral("bitmap"), bitmap},
            {QStringLiteral("unavailable"), bitmap && !track.mpvCanRender},
        };
    }
    return {{QStringLiteral("options"), options},
            {QStringLiteral("focusIndex"), subtitleDialogFocusIndex(offered_, selectedId)}};
}

void PlayerSheetOpener::pickSubtitle(int index) {
    // offered_ is empty until subtitleDialog() has run, so an early pick ends here, as does an
    // index of -1.
    if (index < 0 || index >= int(offered_.size()))
        return;
    ProviderContainer* container = &registryOf(this);
    // Counted before the selection starts, and also when the same track is picked again, so QML
    // sees the pick even if the selection ends up unchanged.
    ++subtitlePicks_;
    emit subtitlesChanged();
    // Off is a user choice too: it stays off for the rest of the media.
    spawn(container->read(subtitleProvider).selectTrackByUser(offered_[size_t(index)]),
          QStringLiteral("SubtitleTrackDialog"));
}

} // namespace kestro
