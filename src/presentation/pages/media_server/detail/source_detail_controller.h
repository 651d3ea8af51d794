#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/download_record.h"
#include "presentation/pages/media_server/detail/source_detail_state.h"
#include "presentation/widgets/download/episode_select_sheet.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// What the title page needs of the download manager: adding one download, answering the item
// it made or already held, none when it could not add one; and the downloads it holds now.
struct TitleDownloads {
    std::function<QCoro::Task<std::optional<DownloadItem>>(DownloadRequest)> addDownload;
    std::function<std::vector<DownloadItem>()> downloads;
};
// Provided by the downloads subsystem; until then the page offers no download.
extern const Provider<TitleDownloads> titleDownloadsProvider;

// A title's page: loads the title, its seasons and the episode the series opens on, and runs
// the playback and watch actions. One controller serves both layouts; each point where the
// landscape page acts otherwise is one named branch below. Every step after a wait first checks
// that the page is still shown, and the counters in the state drop answers a newer request has
// replaced.
class SourceDetailController : public Notifier<SourceDetailState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshAfterPlayer{500};
    static constexpr std::chrono::milliseconds jumpLabelTime{900};
    static constexpr std::chrono::milliseconds statusTime{3000};
    static constexpr int jumpStep = 10;

    SourceDetailController(ProviderContainer& ref, QString sourceId, QString itemId,
                           DetailLayout layout, CancellableTimerStarter timers = {},
                           QObject* parent = nullptr);
    ~SourceDetailController() override;

    DetailLayout layout() const { return layout_; }
    const QString& sourceId() const { return sourceId_; }
    const QString& itemId() const { return itemId_; }
    bool isShown() const { return !disposed_; }

    // ---- life cycle ----
    // Notes the ambient backdrop of the page below and starts the load.
    void open();
    // Gives the page below its ambient backdrop back.
    void deactivate();
    // Nothing that is still under way touches the state afterwards.
    void dispose();

    // ---- data ----
    // Completes once the details, the seasons and the series entry are in; the first season's
    // load is started, not awaited.
    QCoro::Task<> loadDetails();
    QCoro::Task<> loadEpisodes(QString seasonId, bool preserveView = false, bool retry = false);
    // The error view's retry: again the selected season, unless a retry runs.
    QCoro::Task<> retryEpisodes();
    // Reads the series entry and the shown season again after a watch-state change.
    QCoro::Task<> refreshWatchState();
    // Asked while the target card is built: true once per episode load.
    bool claimEpisodeAutofocus();
    // Whether the focus is inside the episode load error view; the view sets it.
    void setErrorViewFocusProbe(std::function<bool()> probe) { errorViewFocused_ = std::move(probe); }
    // The card at requestedEpisodeIndex took the focus.
    void episodeFocusClaimed();
    void toggleOverview();

    // ---- actions ----
    bool showsPrimaryPlay() const;
    QString primaryLabel() const;
    bool showsPlayFromStart() const;
    bool offersDownload() const;
    // The seasons' Download: the selected season's episodes are loaded and not empty.
    bool offersEpisodeDownload() const;
    QCoro::Task<> pressPrimary();
    QCoro::Task<> playItem(MediaItem item);
    QCoro::Task<> playEpisode(MediaItem episode, bool fromStart = false);
    QCoro::Task<> playSeriesFromStart();
    // The episodes the play queue is built from for `episode`.
    std::vector<MediaItem> queueSourceFor(const MediaItem& episode) const;
    // Clears the local and the server's resume position; true when the server holds none now.
    QCoro::Task<bool> forgetResumePosition(MediaItem episode);
    std::vector<WatchNextAction> episodeActions(const MediaItem& episode) const;
    QCoro::Task<> showEpisodeActions(MediaItem episode);
    QCoro::Task<> runEpisodeAction(WatchNextAction action, MediaItem episode);
    QCoro::Task<> setEpisodePlayed(MediaItem episode, bool played);
    QCoro::Task<> markPreviousWatched(MediaItem episode);
    QCoro::Task<> clearEpisodeResume(MediaItem episode);
    QCoro::Task<> clearStaleResumes();
    QCoro::Task<> toggleFavorite();
    QCoro::Task<> downloadMovie(MediaItem item);
    // The episode sheet over the loaded season; the chosen episodes are added in the order
    // handed over, each awaited.
    QCoro::Task<> showEpisodeDownloadSheet(MediaItem series);
    // The note above the episodes: the mark-previous progress or the stale-resumes note.
    std::optional<QString> watchStateNoteText() const;
    bool watchStateNoteBusy() const;

    // ---- landscape grid ----
    void focusEpisode(int index);
    void onEpisodeFocusChanged(int index, bool focused);
    // Page and channel keys jump ten episodes when more than ten are shown; false otherwise.
    bool jumpByPageKey(bool forward);
    void jumpEpisodes(int delta);
    // The jump pill's fade ended.
    void onJumpFadeEnd();
    void showStatus(const QString& text, bool transient = true);
    // The height of a grid row plus its spacing for a window width.
    static double estimatedRowStride(double windowWidth);

signals:
    // Portrait: after the next frame, reveal the card at `index` if `generation` still holds.
    void revealTargetRequested(int generation, int index);
    // Landscape: scroll the grid to the row of `index`.
    void scrollToEpisodeRowRequested(int index, int durationMs);
    // Portrait: the stale resumes were cleared; the primary button may take the focus back.
    void redockFocusRequested();

private:
    static QCoro::Task<> queueEpisodeDownloads(QPointer<SourceDetailController> self,
                                               std::shared_ptr<TitleDownloads> downloads,
                                               std::vector<EpisodeSelectItem> chosen);
    template <typename Change> void update(Change change);
    // Applies the change after `delay`, while the page is still shown; dropping the answer
    // cancels it.
    template <typename Change>
    std::shared_ptr<void> updateLater(std::chrono::milliseconds delay, Change change);
    bool isLandscape() const { return layout_ == DetailLayout::landscape; }

    // The points where the two layouts part, one each.
    bool asksEntryWithoutSeasons() const;
    bool guardsFirstEntryRequest() const;
    void targetMayShow(int generation);
    void resetFocusForNewList(SourceDetailState& next, int generation, bool preserveView, bool retry);
    QString episodeLogTag() const;
    QString seriesPrimaryLabelWithoutEntry() const;
    std::optional<QString> nonSeriesPrimaryLabel() const;
    QCoro::Task<> playEntryWithoutTarget();
    void flushPendingPrimaryPress(const SeriesEntry& entry);
    std::vector<MediaItem> playQueueSourceFor(const MediaItem& episode) const;
    bool playedItemWatchedFlag(const MediaItem& episode) const;
    QString episodeActionsSubtitle(const MediaItem& episode) const;
    void reportWatchState(const QString& text, bool transient = true);
    QCoro::Task<> refreshAfterRefusedMark();
    QCoro::Task<> playFromStart(MediaItem episode);

    QCoro::Task<std::optional<SeriesEntry>> resolveSeriesEntry(bool forceRefresh);
    void scheduleTargetReveal(int generation);
    void clearPendingPrimaryPress();
    void showNotice(const QString& text, bool floating = true);
    void showFailure(std::exception_ptr failure);
    int seasonCount() const;

    ProviderContainer& ref_;
    const QString sourceId_;
    const QString itemId_;
    const DetailLayout layout_;
    CancellableTimerStarter timers_;
    bool disposed_ = false;
    std::optional<QString> previousBackdropUrl_;
    // Read while cards are built, so they change without a redraw.
    int autofocusGeneration_ = -1;
    int revealedGeneration_ = -1;
    std::function<bool()> errorViewFocused_;
    std::shared_ptr<void> jumpTimer_;
    std::shared_ptr<void> statusTimer_;
};

} // namespace kestro
