/*
 * Chooses a file's audio track by walking the real tracks through a fixed sequence of rules, each
 * tried only when the ones before it found nothing. Within a rule the file's order decides, and
 * the outcome is compared with the default track by id.
 */
#include "domain/player/audio_track_selector.h"

#include <algorithm>

#include "domain/player/player_tracks.h"

namespace kestro {

namespace {

bool languageMatches(const velune::AudioTrack& track, const QString& preferred) {
    if (preferred.isEmpty() || !track.language)
        return false;
    const QString language = track.language->toLower();
    // Tested both ways because either side may be the longer tag. Only the track's language is
    // lowercased here, so `preferred` has to arrive in lower case.
    return language.startsWith(preferred) || preferred.startsWith(language);
}

} // namespace

std::optional<AudioTrackPick> selectBestAudioTrack(const std::vector<velune::AudioTrack>& tracks,
                                                   const MpvDecoderCapability& capability,
                                                   const QString& preferredLanguage) {
    std::vector<const velune::AudioTrack*> real;
    for (const velune::AudioTrack& track : tracks) {
        if (!isPseudoTrackId(track.id))
            real.push_back(&track);
    }
    if (real.empty())
        return std::nullopt;
    const auto flagged = std::find_if(real.begin(), real.end(), [](const velune::AudioTrack* t) {
        return t->isDefault.value_or(false);
    });
    // The list is not empty at this point, so its first track can stand in when none is flagged; a
    // missing flag counts as not default.
    const velune::AudioTrack& byDefault = **(flagged == real.end() ? real.begin() : flagged);
    const QString preferred = preferredLanguage.toLower();
    const auto pick = [&](const velune::AudioTrack& track, const char* reason) {
        return AudioTrackPick{track, track.id != byDefault.id, QString::fromLatin1(reason)};
    };

    for (const velune::AudioTrack* track : real) {
        if (capability.canDecode(track->codec) && languageMatches(*track, preferred))
            return pick(*track, "compatible+lang");
    }
    if (capability.canDecode(byDefault.codec))
        return pick(byDefault, "default+compatible");
    for (const velune::AudioTrack* track : real) {
        if (capability.canDecode(track->codec))
            return pick(*track, "compatible");
    }
    return pick(byDefault, "default-fallback");
}

} // namespace kestro
