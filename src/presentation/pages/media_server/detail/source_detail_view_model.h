#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qqmlintegration.h>
#include <span>

#include "presentation/pages/media_server/detail/episode_cards_model.h"
#include "presentation/pages/media_server/detail/source_detail_controller.h"

namespace kestro {

// A title's page as QML reads it: the controller's state as properties, its operations as
// invokables. Both layouts use it; `landscape` is set once, before start().
class SourceDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(QString itemId MEMBER itemId_ NOTIFY changed)
    Q_PROPERTY(bool landscape MEMBER landscape_ NOTIFY changed)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // "Error: " and the failure; empty without one.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasCredentialFailure READ hasCredentialFailure NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString overview READ overview NOTIFY changed)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed)
    // The meta line's parts: year, rating ("8.1"), duration ("1h 30m"), official rating;
    // empty strings for parts the item lacks.
    Q_PROPERTY(QVariantMap meta READ meta NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(bool overviewExpanded READ overviewExpanded NOTIFY changed)
    // {name, role, imageUrl, initial} per person.
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)

    Q_PROPERTY(bool showsPrimaryPlay READ showsPrimaryPlay NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool showsPlayFromStart READ showsPlayFromStart NOTIFY changed)
    Q_PROPERTY(bool showsFavorite READ showsFavorite NOTIFY changed)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(bool offersDownload READ offersDownload NOTIFY changed)
    // The seasons' Download button.
    Q_PROPERTY(bool offersEpisodeDownload READ offersEpisodeDownload NOTIFY changed)

    // {id, title, selected} per season in display order.
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY seasonsChanged)
    // "none" (no season list), "loading", "error", "empty" or "shown".
    Q_PROPERTY(QString episodesStatus READ episodesStatus NOTIFY changed)
    Q_PROPERTY(QString episodesErrorReason READ episodesErrorReason NOTIFY changed)
    Q_PROPERTY(bool retryingEpisodes READ retryingEpisodes NOTIFY changed)
    // One map per shown episode (in landscape, the title itself for a non-series item): id,
    // title, overview, timeText, progress (0 without), isPlayed, imageUrl, isTarget, badge.
    // One model for the page's life, so that the views keep their cards (and the focus) across
    // a reload.
    Q_PROPERTY(EpisodeCardsModel* episodes READ episodes CONSTANT)
    Q_PROPERTY(int targetIndex READ targetIndex NOTIFY changed)
    // The card that is to take the focus next; -1 for none.
    Q_PROPERTY(int requestedIndex READ requestedIndex NOTIFY changed)
    Q_PROPERTY(int episodesGeneration READ episodesGeneration NOTIFY changed)

    Q_PROPERTY(bool showsWatchStateNote READ showsWatchStateNote NOTIFY changed)
    Q_PROPERTY(QString watchStateNoteText READ watchStateNoteText NOTIFY changed)
    Q_PROPERTY(bool watchStateNoteBusy READ watchStateNoteBusy NOTIFY changed)

    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString jumpLabel READ jumpLabel NOTIFY changed)
    Q_PROPERTY(bool jumpLabelVisible READ jumpLabelVisible NOTIFY changed)
    Q_PROPERTY(bool canJumpEpisodes READ canJumpEpisodes NOTIFY changed)
    // The landscape Arrow Down from the actions: a series whose target card is shown.
    Q_PROPERTY(bool canFocusEpisodes READ canFocusEpisodes NOTIFY changed)

public:
    explicit SourceDetailViewModel(QObject* parent = nullptr);
    ~SourceDetailViewModel() override;

    void setContainer(ProviderContainer* container) { container_ = container; }
    SourceDetailController* controller() const { return controller_.get(); }

    bool isLoading() const;
    QString errorText() const;
    bool hasCredentialFailure() const;
    QString credentialStatus() const;
    bool loaded() const;
    bool isSeries() const;
    QString title() const;
    QString overview() const;
    QStringList genres() const;
    QVariantMap meta() const;
    QString typeLabel() const;
    QString backdropUrl() const;
    QString posterUrl() const;
    bool overviewExpanded() const;
    QVariantList people() const;
    bool showsPrimaryPlay() const;
    QString primaryLabel() const;
    bool showsPlayFromStart() const;
    bool showsFavorite() const;
    bool isFavorite() const;
    bool offersDownload() const;
    bool offersEpisodeDownload() const;
    QVariantList seasons() const { return seasons_; }
    QString episodesStatus() const;
    QString episodesErrorReason() const;
    bool retryingEpisodes() const;
    EpisodeCardsModel* episodes() const { return episodes_; }
    int targetIndex() const;
    int requestedIndex() const;
    int episodesGeneration() const;
    bool showsWatchStateNote() const;
    QString watchStateNoteText() const;
    bool watchStateNoteBusy() const;
    QString statusText() const;
    QString jumpLabel() const;
    bool jumpLabelVisible() const;
    bool canJumpEpisodes() const;
    bool canFocusEpisodes() const;

    // Makes the controller and starts the load.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void selectSeason(const QString& seasonId);
    Q_INVOKABLE void retryEpisodes();
    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void playFromStart();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void download();
    Q_INVOKABLE void downloadEpisodes();
    Q_INVOKABLE void toggleOverview();
    Q_INVOKABLE void clearStaleResumes();
    Q_INVOKABLE void tapEpisode(int index);
    Q_INVOKABLE void episodeActions(int index);
    Q_INVOKABLE bool claimEpisodeAutofocus();
    Q_INVOKABLE void episodeFocusClaimed();
    Q_INVOKABLE void episodeFocusChanged(int index, bool focused);
    Q_INVOKABLE void focusTargetEpisode();
    // Page or channel key: true when it jumped.
    Q_INVOKABLE bool pageKey(bool forward);
    Q_INVOKABLE void jumpFadeEnded();
    Q_INVOKABLE double rowStride(double windowWidth) const;
    // Whether a reveal scheduled for `generation` still applies.
    Q_INVOKABLE bool revealStillCurrent(int generation) const;
    // The episode load error view, for the focus check after a retry.
    Q_INVOKABLE void setErrorView(QQuickItem* view) { errorView_ = view; }

signals:
    void changed();
    void seasonsChanged();
    void revealTarget(int generation, int index);
    void scrollToRow(int index, int durationMs);
    void redockFocus();

private:
    const SourceDetailState* state() const;
    void onStateChanged();
    QVariantList seasonMaps() const;
    QVariantList episodeMaps() const;
    std::optional<MediaItem> episodeAt(int index) const;
    // The cards' episodes: the grid's in landscape, the loaded season's in portrait.
    std::optional<std::span<const MediaItem>> shownEpisodes() const;

    ProviderContainer* container_ = nullptr;
    QString sourceId_;
    QString itemId_;
    bool landscape_ = false;
    std::unique_ptr<SourceDetailController> controller_;
    QPointer<QQuickItem> errorView_;
    QVariantList seasons_;
    EpisodeCardsModel* episodes_;
};

} // namespace kestro
