#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"
#include "domain/sources/credentials_unavailable_exception.h"

namespace kestro {

class FavoriteMarkable;
class MediaServerAdapterBase;
class PlayedMarkable;
class ProgressSyncable;
class SourceAdapter;
class Streamable;

// The two layouts of a title's page. They load the same data and offer the same actions, and
// differ at a fixed set of points the controller names one by one.
enum class DetailLayout { portrait, landscape };

// Landscape when the window is at least 600 wide and wider than high.
DetailLayout detailLayoutFor(double width, double height);

// The source's adapter, once per capability; for a media server all five are the same object,
// for any other source only `streamable`. The details, seasons, episodes and the series entry
// come from a media server's adapter.
struct DetailRoles {
    std::shared_ptr<MediaServerAdapterBase> metadataProvider;
    std::shared_ptr<Streamable> streamable;
    std::shared_ptr<FavoriteMarkable> favoriteMarkable;
    std::shared_ptr<PlayedMarkable> playedMarkable;
    std::shared_ptr<ProgressSyncable> progressSyncable;
};

// Everything a title's page shows, replaced as a whole by its controller.
struct SourceDetailState {
    DetailRoles roles;
    bool isLoading = true;
    // The details load's failure as text, after "Error: ".
    std::optional<QString> error;
    std::optional<CredentialsUnavailableException> credentialFailure;
    std::optional<MediaItem> item;
    bool isFavorite = false;
    bool favoriteBusy = false;
    bool overviewExpanded = false;
    // In display order.
    std::optional<std::vector<MediaItem>> seasons;
    std::optional<QString> selectedSeasonId;
    // None while a list loads.
    std::optional<std::vector<MediaItem>> episodes;
    std::exception_ptr episodesError;
    bool retryingEpisodes = false;
    int episodesGeneration = 0;
    std::optional<SeriesEntry> seriesEntry;
    int seriesEntryRequest = 0;
    bool pendingPrimaryPress = false;
    int markPreviousDone = 0;
    int markPreviousTotal = 0;
    bool clearingStaleResumes = false;
    // The card that is to take focus next: after a retry replaced a focused error view, and in
    // the landscape grid after a jump or a focus request.
    std::optional<int> requestedEpisodeIndex;
    // Landscape only: the grid's focused card, the one scroll to the target per season load,
    // the jump pill and the status pill.
    std::optional<int> focusedEpisodeIndex;
    bool targetScrollDone = false;
    std::optional<QString> jumpLabel;
    bool jumpLabelVisible = false;
    std::optional<QString> statusText;

    // The entry's target episode in the shown list; none without an entry, a list or a match.
    std::optional<int> targetEpisodeIndex() const;
    // The episodes the landscape grid shows: the season's list for a series, the item itself
    // for any other kind; none while nothing is loaded. A view into this state, valid until the
    // state is next replaced, not a copy: the page asks for it on every change, and a season can
    // hold hundreds of episodes.
    std::optional<std::span<const MediaItem>> displayedEpisodes() const;
    // The index of the entry's target among displayedEpisodes().
    std::optional<int> displayedTargetIndex() const;
    // The series' episodes in play order when the entry has them, else the loaded season.
    std::vector<MediaItem> episodePool() const;
    bool isSeries() const;
    bool hasStaleResumes() const;
    bool showsWatchStateNote() const;
};

} // namespace kestro
