/*
 * Derives the texts and the play-from-start flag of a series' entry point from its mode, its
 * episode and the earlier episodes left unfinished. The functions are stateless: primaryAction()
 * builds on episodeMarker(), and the others read the entry directly. An absent episode leads to no
 * badge, the plain play text and no offer to start over.
 */
#include "presentation/widgets/media/series_entry_labels.h"

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"

namespace kestro {

namespace {
// Read afresh for each marker, so that a marker follows the locale in force when it is asked for.
AppLocale labelTables() {
    return LocaleSettings::instance().currentLocale();
}
} // namespace

std::optional<QString> SeriesEntryLabels::badge(const SeriesEntry& entry) {
    if (!entry.episode ||
        (entry.mode != SeriesEntryMode::resume && entry.mode != SeriesEntryMode::nextUp))
        return std::nullopt;
    // Staleness goes before the mode: a stale resume and a stale next-up entry carry the same
    // badge.
    if (entry.isStale)
        return trId("watchNext.earlierBadge");
    return entry.mode == SeriesEntryMode::resume ? trId("watchNext.continueBadge")
                                                 : trId("watchNext.nextUpBadge");
}

QString SeriesEntryLabels::episodeMarker(const std::optional<MediaItem>& item) {
    if (!item)
        return {};
    if (!item->episodeNumber)
        return item->title;
    // Season 3 with episode 12 takes the season form; season 1, season 0 or no season gives the
    // episode alone.
    if (item->seasonNumber && *item->seasonNumber > 1)
        return Formatters::formatSeasonEpisode(*item->seasonNumber, *item->episodeNumber,
                                               labelTables());
    return Formatters::formatEpisodeOnly(*item->episodeNumber, labelTables());
}

QString SeriesEntryLabels::primaryAction(const std::optional<SeriesEntry>& entry) {
    const QString marker = entry ? episodeMarker(entry->episode) : QString();
    // An episode with neither a number nor a title has an empty marker, which would leave a gap in
    // the longer texts.
    if (!entry || !entry->episode || marker.isEmpty())
        return trId("watchNext.play");
    switch (entry->mode) {
    case SeriesEntryMode::resume:
        return trId("watchNext.continueWith", {marker});
    case SeriesEntryMode::complete:
        return trId("watchNext.watchAgain", {marker});
    case SeriesEntryMode::nextUp:
    case SeriesEntryMode::start:
        break;
    }
    return trId("watchNext.playWith", {marker});
}

bool SeriesEntryLabels::showsPlayFromStart(const SeriesEntry& entry) {
    if (!entry.episode || entry.mode == SeriesEntryMode::complete || entry.episodes.empty())
        return false;
    // If the entry already is the first episode, starting from the beginning differs from the main
    // action only when that action resumes.
    if (entry.episodes.front().id == entry.episode->id)
        return entry.mode == SeriesEntryMode::resume;
    return true;
}

std::optional<QString> SeriesEntryLabels::staleNote(const SeriesEntry& entry) {
    const auto count = entry.unfinishedBefore.size();
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return trId("watchNext.staleNoteOne");
    return trId("watchNext.staleNoteMany", {QString::number(count)});
}

} // namespace kestro
