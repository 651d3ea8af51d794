/*
 * Turns the controller's state into the strings, flags, lists and maps that QML binds to, and
 * hands QML's calls back to the controller. start() builds, connects and opens the controller
 * once; before that state() is null and the getters answer with fallbacks such as an empty string,
 * false or -1. A state change arrives at onStateChanged(), which refreshes the season list and the
 * card model and then emits changed(), so that bindings read the getters again. Card indices
 * coming from QML are resolved against shownEpisodes(), the same list the cards were built from,
 * and the long operations are coroutines handed to spawn().
 */
#include "presentation/pages/media_server/detail/source_detail_view_model.h"

#include "core/localization/texts.h"
#include "presentation/pages/media_server/detail/source_detail_rules.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/media/series_entry_labels.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kViewModelSpawnTag = QStringLiteral("[SourceDetailPage]");

// Number 3 with the title "Pilot" gives "3. Pilot"; an episode without a number, or any other
// kind, shows its bare title. The title goes in with the last arg(), so a "%1" inside it stays as
// it is instead of being taken for a placeholder.
QString episodeCardTitle(const MediaItem& episode) {
    if (episode.kind == MediaKind::episode && episode.episodeNumber)
        return QStringLiteral("%1. %2").arg(*episode.episodeNumber).arg(episode.title);
    return episode.title;
}

} // namespace

SourceDetailViewModel::SourceDetailViewModel(QObject* parent)
    : QObject(parent), episodes_(new EpisodeCardsModel(this)) {}

// The controller exists only after start(), so a model that QML never started has nothing to shut
// down. Deactivation comes before disposal, and both run while this model's members, which the
// focus probe reads, are still there.
SourceDetailViewModel::~SourceDetailViewModel() {
    if (controller_) {
        controller_->deactivate();
        controller_->dispose();
    }
}

// Null until start() has made the controller, and never null after it, so a check of controller_
// also covers a dereference of state(). The pointer leads into the controller, whose state is
// replaced as a whole: fetch it anew after calling an operation rather than keeping it.
const SourceDetailState* SourceDetailViewModel::state() const {
    return controller_ ? &controller_->state() : nullptr;
}

// A second call does nothing, so the controller and its connections are made once. The ids and the
// layout are handed over here, and QML has to set them first; setting them later does not rebuild
// the controller.
void SourceDetailViewModel::start() {
    if (controller_)
        return;
    // A container given through setContainer() wins; otherwise the registry found for this object
    // is used.
    ProviderContainer& container = container_ ? *container_ : registryOf(this);
    // QML makes this model and cannot hand it timers: each wait goes to the views' seam as it
    // stands when the wait starts.
    controller_ = std::make_unique<SourceDetailController>(
        container, sourceId_, itemId_,
        landscape_ ? DetailLayout::landscape : DetailLayout::portrait,
        CancellableTimerStarter(&ViewTimers::start));
    SourceDetailController* controller = controller_.get();
    // The connections are in place before open(), so a change or a scroll request that opening
    // sets off is not missed.
    connect(controller, &NotifierBase::changed, this, &SourceDetailViewModel::onStateChanged);
    connect(controller, &SourceDetailController::revealTargetRequested, this,
            &SourceDetailViewModel::revealTarget);
    connect(controller, &SourceDetailController::scrollToEpisodeRowRequested, this,
            &SourceDetailViewModel::scrollToRow);
    connect(controller, &SourceDetailController::redockFocusRequested, this,
            &SourceDetailViewModel::redockFocus);
    // The probe reads errorView_ at the time it is called, not now, because QML may register the
    // view later. The QPointer turns null when that item is destroyed.
    controller->setErrorViewFocusProbe([this] { return focusIsWithin(errorView_.data()); });
    controller->open();
}

// True before start() as well, so the page begins with its loading view instead of an empty one.
bool SourceDetailViewModel::isLoading() const {
    return !state() || state()->isLoading;
}

QString SourceDetailViewModel::errorText() const {
    if (!state() || !state()->error)
        return {};
    return trId("common.error") + QStringLiteral(": ") + *state()->error;
}

// Asks for the error text too: a credential failure counts only as part of a load that failed.
// credentialStatus() relies on this check before it dereferences the optional.
bool SourceDetailViewModel::hasCredentialFailure() const {
    return state() && state()->error && state()->credentialFailure;
}

QString SourceDetailViewModel::credentialStatus() const {
    return hasCredentialFailure() ? credentialStatusName(state()->credentialFailure->status())
                                  : QString();
}

// Waiting and failure both rule it out, so an item still held in the state does not make the page
// loaded while isLoading or error is set.
bool SourceDetailViewModel::loaded() const {
    return state() && !state()->isLoading && !state()->error && state()->item;
}

bool SourceDetailViewModel::isSeries() const {
    return state() && state()->isSeries();
}

QString SourceDetailViewModel::title() const {
    return state() && state()->item ? state()->item->title : QString();
}

QString SourceDetailViewModel::overview() const {
    return state() && state()->item ? state()->item->overview.value_or(QString()).trimmed()
                                    : QString();
}

QStringList SourceDetailViewModel::genres() const {
    return state() && state()->item ? state()->item->genres : QStringList();
}

// All five keys are present from the start, so QML reads an empty string for a missing part and
// not undefined.
QVariantMap SourceDetailViewModel::meta() const {
    QVariantMap parts{{QStringLiteral("year"), QString()},
                      {QStringLiteral("rating"), QString()},
                      {QStringLiteral("duration"), QString()},
                      {QStringLiteral("officialRating"), QString()},
                      {QStringLiteral("genres"), QString()}};
    if (!state() || !state()->item)
        return parts;
    const MediaItem& item = *state()->item;
    if (item.productionYear)
        parts[QStringLiteral("year")] = QString::number(*item.productionYear);
    // One decimal, rounded: 8.07 becomes "8.1" and 7 becomes "7.0".
    if (item.communityRating)
        parts[QStringLiteral("rating")] = QString::number(*item.communityRating, 'f', 1);
    // The cast to seconds drops the fraction; a running time of 5400 seconds reads "1h 30m".
    if (item.duration)
        parts[QStringLiteral("duration")] = detailDurationText(
            std::chrono::duration_cast<std::chrono::seconds>(*item.duration).count());
    parts[QStringLiteral("officialRating")] = item.officialRating.value_or(QString());
    // At most three genres; mid() copes with a shorter list, and an empty one joins to an empty
    // string.
    parts[QStringLiteral("genres")] = item.genres.mid(0, 3).join(QStringLiteral(" · "));
    return parts;
}

// Anything that is not a series gets the movie label, which includes the time before an item is
// loaded.
QString SourceDetailViewModel::typeLabel() const {
    return isSeries() ? trId("mediaServer.typeBadge.series") : trId("mediaServer.typeBadge.movie");
}

QString SourceDetailViewModel::backdropUrl() const {
    if (!state() || !state()->item)
        return {};
    const MediaImageSet& images = state()->item->images;
    // The landscape pane shows the backdrop alone; the portrait header falls back to the poster.
    if (landscape_)
        return images.backdropUrl.value_or(QString());
    return images.backdropUrl.value_or(images.posterUrl.value_or(QString()));
}

QString SourceDetailViewModel::posterUrl() const {
    return state() && state()->item ? state()->item->images.posterUrl.value_or(QString())
                                    : QString();
}

bool SourceDetailViewModel::overviewExpanded() const {
    return state() && state()->overviewExpanded;
}

QVariantList SourceDetailViewModel::people() const {
    QVariantList list;
    if (!state() || !state()->item)
        return list;
    for (const MediaPerson& person : state()->item->people) {
        // The letter stands in for a missing portrait; the "?" keeps it from being blank when the
        // name is empty.
        const QString initial = person.name.isEmpty() ? QStringLiteral("?") : person.name.left(1).toUpper();
        list << QVariantMap{{QStringLiteral("name"), person.name},
                            {QStringLiteral("role"), person.role.value_or(QString())},
                            {QStringLiteral("imageUrl"), person.imageUrl.value_or(QString())},
                            {QStringLiteral("initial"), initial}};
    }
    return list;
}

bool SourceDetailViewModel::showsPrimaryPlay() const {
    return controller_ && controller_->showsPrimaryPlay();
}

QString SourceDetailViewModel::primaryLabel() const {
    return controller_ ? controller_->primaryLabel() : QString();
}

bool SourceDetailViewModel::showsPlayFromStart() const {
    return controller_ && controller_->showsPlayFromStart();
}

bool SourceDetailViewModel::showsFavorite() const {
    return state() && state()->roles.favoriteMarkable != nullptr;
}

bool SourceDetailViewModel::isFavorite() const {
    return state() && state()->isFavorite;
}

bool SourceDetailViewModel::offersDownload() const {
    return controller_ && controller_->offersDownload();
}

bool SourceDetailViewModel::offersEpisodeDownload() const {
    return controller_ && controller_->offersEpisodeDownload();
}

// Runs on the controller's changed signal. Seasons have their own signal, sent only when the maps
// differ, so that a change elsewhere in the state, such as the favorite flag, does not make QML
// rebuild the season list.
void SourceDetailViewModel::onStateChanged() {
    QVariantList seasons = seasonMaps();
    if (seasons != seasons_) {
        seasons_ = std::move(seasons);
        emit seasonsChanged();
    }
    // The cards are updated before changed() goes out, so a handler that reads targetIndex or
    // requestedIndex finds the model already holding the matching rows.
    episodes_->setCards(episodeMaps());
    emit changed();
}

QVariantList SourceDetailViewModel::seasonMaps() const {
    QVariantList list;
    if (!state() || !state()->seasons)
        return list;
    // While no season is selected the optional is empty and equals no id, so no entry is marked.
    for (const MediaItem& season : *state()->seasons)
        list << QVariantMap{{QStringLiteral("id"), season.id},
                            {QStringLiteral("title"), season.title},
                            {QStringLiteral("selected"), state()->selectedSeasonId == season.id}};
    return list;
}

// The order of the checks decides the answer. A movie in portrait has no seasons and gives "none",
// while in landscape the same movie is its own single card and gives "shown". The season check
// therefore applies to portrait alone.
QString SourceDetailViewModel::episodesStatus() const {
    if (!state() || !state()->item)
        return QStringLiteral("none");
    const std::optional<std::span<const MediaItem>> shown = shownEpisodes();
    if (!landscape_ && (!state()->seasons || state()->seasons->empty()))
        return QStringLiteral("none");
    // A missing list means either a failure or a wait, told apart by the stored exception. An
    // empty list is a finished load and is reported as "empty" below.
    if (!shown)
        return state()->episodesError ? QStringLiteral("error") : QStringLiteral("loading");
    return shown->empty() ? QStringLiteral("empty") : QStringLiteral("shown");
}

QString SourceDetailViewModel::episodesErrorReason() const {
    return state() && state()->episodesError ? episodeLoadFailureReason(state()->episodesError)
                                             : QString();
}

bool SourceDetailViewModel::retryingEpisodes() const {
    return state() && state()->retryingEpisodes;
}

// One map per shown episode in list order, so a card's row is the index that tapEpisode() and
// episodeActions() expect back. Adding a filter here would break that match.
QVariantList SourceDetailViewModel::episodeMaps() const {
    QVariantList list;
    if (!state())
        return list;
    const std::optional<std::span<const MediaItem>> shown = shownEpisodes();
    if (!shown)
        return list;
    // -1 without a target, which equals no row, so no card is then marked and none carries the
    // badge.
    const int target = targetIndex();
    const std::optional<QString> badge =
        state()->seriesEntry ? SeriesEntryLabels::badge(*state()->seriesEntry) : std::nullopt;
    const QString fallbackImage = state()->item ? state()->item->images.posterUrl.value_or(QString())
                                                : QString();
    for (int i = 0; i < int(shown->size()); ++i) {
        const MediaItem& episode = (*shown)[std::size_t(i)];
        const EpisodeTiming timing = episodeTiming(episode);
        // The image is tried in steps: the episode's thumbnail, then its poster, then in landscape
        // the poster of the title itself. Portrait stops after the first two and passes an empty
        // string.
        const std::optional<QString> image =
            episode.images.thumbUrl ? episode.images.thumbUrl : episode.images.posterUrl;
        list << QVariantMap{
            {QStringLiteral("id"), episode.id},
            {QStringLiteral("title"), episodeCardTitle(episode)},
            {QStringLiteral("overview"), episode.overview.value_or(QString()).trimmed()},
            {QStringLiteral("timeText"), timing.text.value_or(QString())},
            {QStringLiteral("progress"), timing.fraction.value_or(0.0)},
            {QStringLiteral("isPlayed"), episode.isPlayed},
            {QStringLiteral("imageUrl"), image.value_or(landscape_ ? fallbackImage : QString())},
            {QStringLiteral("isTarget"), i == target},
            {QStringLiteral("badge"), i == target ? badge.value_or(QString()) : QString()}};
    }
    return list;
}

// The one place that picks the list for a layout; the cards, the status and episodeAt() all go
// through it. The span points into the current state, so use it up before anything can replace
// that state.
std::optional<std::span<const MediaItem>> SourceDetailViewModel::shownEpisodes() const {
    if (!state())
        return std::nullopt;
    if (landscape_)
        return state()->displayedEpisodes();
    if (!state()->episodes)
        return std::nullopt;
    return std::span<const MediaItem>(*state()->episodes);
}

// Counts in the same list as shownEpisodes() for the layout, with -1 for no target.
int SourceDetailViewModel::targetIndex() const {
    if (!state())
        return -1;
    return (landscape_ ? state()->displayedTargetIndex() : state()->targetEpisodeIndex()).value_or(-1);
}

int SourceDetailViewModel::requestedIndex() const {
    return state() ? state()->requestedEpisodeIndex.value_or(-1) : -1;
}

int SourceDetailViewModel::episodesGeneration() const {
    return state() ? state()->episodesGeneration : 0;
}

// Both must hold: the state wants the note and the controller has a text for it, so no empty note
// appears.
bool SourceDetailViewModel::showsWatchStateNote() const {
    return controller_ && state()->showsWatchStateNote() && controller_->watchStateNoteText();
}

QString SourceDetailViewModel::watchStateNoteText() const {
    return controller_ ? controller_->watchStateNoteText().value_or(QString()) : QString();
}

bool SourceDetailViewModel::watchStateNoteBusy() const {
    return controller_ && controller_->watchStateNoteBusy();
}

QString SourceDetailViewModel::statusText() const {
    return state() ? state()->statusText.value_or(QString()) : QString();
}

QString SourceDetailViewModel::jumpLabel() const {
    return state() ? state()->jumpLabel.value_or(QString()) : QString();
}

bool SourceDetailViewModel::jumpLabelVisible() const {
    return state() && state()->jumpLabelVisible;
}

bool SourceDetailViewModel::canJumpEpisodes() const {
    if (!state())
        return false;
    const std::optional<std::span<const MediaItem>> shown = state()->displayedEpisodes();
    // A list of exactly jumpStep episodes offers no jump; it takes at least one more.
    return shown && int(shown->size()) > SourceDetailController::jumpStep;
}

// isSeries() is false without a state, so the dereference after it is reached only when there is
// one.
bool SourceDetailViewModel::canFocusEpisodes() const {
    return isSeries() && state()->displayedTargetIndex().has_value();
}

// Returns a copy, not a view, so the episode outlives a state change that the operation started
// with it may cause. An index from a card that has gone since, or a negative one, gives none.
std::optional<MediaItem> SourceDetailViewModel::episodeAt(int index) const {
    if (!state())
        return std::nullopt;
    const std::optional<std::span<const MediaItem>> shown = shownEpisodes();
    if (!shown || index < 0 || index >= int(shown->size()))
        return std::nullopt;
    return (*shown)[std::size_t(index)];
}

// This and the operations below return to QML at once. Progress and outcome come back through the
// state and changed(), not through a return value.
void SourceDetailViewModel::reload() {
    if (controller_)
        spawn(controller_->loadDetails(), kViewModelSpawnTag);
}

void SourceDetailViewModel::selectSeason(const QString& seasonId) {
    if (controller_)
        spawn(controller_->loadEpisodes(seasonId), kViewModelSpawnTag);
}

void SourceDetailViewModel::retryEpisodes() {
    if (controller_)
        spawn(controller_->retryEpisodes(), kViewModelSpawnTag);
}

void SourceDetailViewModel::pressPrimary() {
    if (controller_)
        spawn(controller_->pressPrimary(), kViewModelSpawnTag);
}

void SourceDetailViewModel::playFromStart() {
    if (controller_)
        spawn(controller_->playSeriesFromStart(), kViewModelSpawnTag);
}

void SourceDetailViewModel::toggleFavorite() {
    if (controller_)
        spawn(controller_->toggleFavorite(), kViewModelSpawnTag);
}

// Needs the loaded item and not just the controller; a press before the details are in does
// nothing.
void SourceDetailViewModel::download() {
    if (controller_ && state()->item)
        spawn(controller_->downloadMovie(*state()->item), kViewModelSpawnTag);
}

void SourceDetailViewModel::downloadEpisodes() {
    if (controller_ && state()->item)
        spawn(controller_->showEpisodeDownloadSheet(*state()->item), kViewModelSpawnTag);
}

void SourceDetailViewModel::toggleOverview() {
    if (controller_)
        controller_->toggleOverview();
}

void SourceDetailViewModel::clearStaleResumes() {
    if (controller_)
        spawn(controller_->clearStaleResumes(), kViewModelSpawnTag);
}

// An episode found means that a state, and so a controller, exists, which is why neither is
// checked again. In a series the card is an episode; otherwise it is the title itself and goes
// through playItem().
void SourceDetailViewModel::tapEpisode(int index) {
    const std::optional<MediaItem> episode = episodeAt(index);
    if (!episode)
        return;
    if (state()->isSeries())
        spawn(controller_->playEpisode(*episode), kViewModelSpawnTag);
    else
        spawn(controller_->playItem(*episode), kViewModelSpawnTag);
}

void SourceDetailViewModel::episodeActions(int index) {
    const std::optional<MediaItem> episode = episodeAt(index);
    if (!episode)
        return;
    // A title's own card has no actions: a long select plays it.
    if (!state()->isSeries()) {
        tapEpisode(index);
        return;
    }
    spawn(controller_->showEpisodeActions(*episode), kViewModelSpawnTag);
}

bool SourceDetailViewModel::claimEpisodeAutofocus() {
    return controller_ && controller_->claimEpisodeAutofocus();
}

void SourceDetailViewModel::episodeFocusClaimed() {
    if (controller_)
        controller_->episodeFocusClaimed();
}

void SourceDetailViewModel::episodeFocusChanged(int index, bool focused) {
    if (controller_)
        controller_->onEpisodeFocusChanged(index, focused);
}

// canFocusEpisodes() has just confirmed that the target index holds a value, so it can be
// dereferenced.
void SourceDetailViewModel::focusTargetEpisode() {
    if (controller_ && canFocusEpisodes())
        controller_->focusEpisode(*state()->displayedTargetIndex());
}

bool SourceDetailViewModel::pageKey(bool forward) {
    return controller_ && controller_->jumpByPageKey(forward);
}

void SourceDetailViewModel::jumpFadeEnded() {
    if (controller_)
        controller_->onJumpFadeEnd();
}

// A static calculation from the width alone, so it also answers before start().
double SourceDetailViewModel::rowStride(double windowWidth) const {
    return SourceDetailController::estimatedRowStride(windowWidth);
}

// For a reveal that QML runs later than it was asked for. If it was scheduled for generation 4 and
// the state has reached 5 by then, its index belongs to an older list and the answer is false. It
// is also false once the controller no longer counts as shown.
bool SourceDetailViewModel::revealStillCurrent(int generation) const {
    return controller_ && controller_->isShown() && state()->episodesGeneration == generation;
}

} // namespace kestro
