#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qqmlintegration.h>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "presentation/pages/media_server/media_server_item_actions.h"
#include "presentation/pages/media_server/source_browser_rules.h"

namespace kestro {

class MediaServerAdapterBase;
class ProviderContainer;
class SourceAdapter;

// One library row of a source home.
struct LibrarySection {
    QString libraryId;
    QString title;
    std::vector<MediaItem> items;
    bool hasMore = false;
    bool operator==(const LibrarySection&) const = default;
};

// The home page of one media-server source: the hero of recently added titles, the
// continue-watching row resolved per series, and one row per library.
class SourceBrowserPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isUnsupported READ isUnsupported NOTIFY changed)
    // Empty without a failure, or with a credential failure.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasCredentialFailure READ hasCredentialFailure NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    // One map per recently added title: id, title, typeLabel, meta (heroMetaParts), overview,
    // imageUrl.
    Q_PROPERTY(QVariantList hero READ hero NOTIFY contentChanged)
    // One card map per row (CardData's, with badge).
    Q_PROPERTY(QVariantList continueCards READ continueCards NOTIFY continueChanged)
    Q_PROPERTY(QString continueStatus READ continueStatus NOTIFY continueChanged)
    // {libraryId, title, hasMore, cards} per library row.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY contentChanged)
    Q_PROPERTY(bool hasCollections READ hasCollections NOTIFY contentChanged)

public:
    static constexpr int heroLimit = 6;
    static constexpr int continueLimit = 12;
    static constexpr int sectionLimit = 17;

    explicit SourceBrowserPageModel(QObject* parent = nullptr);
    ~SourceBrowserPageModel() override;

    void setContainer(ProviderContainer* container) { container_ = container; }

    QString title() const;
    bool isLoading() const { return isLoading_; }
    bool isUnsupported() const { return isUnsupported_; }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasCredentialFailure() const { return credentialFailure_.has_value(); }
    QString credentialStatus() const;
    QVariantList hero() const;
    QVariantList continueCards() const;
    QString continueStatus() const { return continueStatus_.value_or(QString()); }
    QVariantList sections() const;
    bool hasCollections() const { return collectionsLibrary_.has_value(); }

    const std::vector<MediaItem>& recentlyAdded() const { return recentlyAdded_; }
    const std::vector<LibrarySection>& librarySections() const { return librarySections_; }
    const std::optional<MediaItem>& collectionsLibrary() const { return collectionsLibrary_; }
    // The resolved rows, else the server's list as plain rows.
    std::vector<ContinueRow> continueRowsForDisplay() const;
    bool hasPendingContinueRows() const { return pendingContinueRows_.has_value(); }

    Q_INVOKABLE void start();
    // Loads everything afresh; `refreshEntries` bypasses the series-entry cache.
    Q_INVOKABLE void loadData(bool refreshEntries = false);
    QCoro::Task<> load(bool refreshEntries = false);

    // The hero: More Info, Play, and the backdrop of the page on screen.
    Q_INVOKABLE void heroInfo(int index);
    Q_INVOKABLE void heroPlay(int index);
    Q_INVOKABLE void publishHero(int index);
    // A key-down on the hero: {handled, effect} with effect "", "previous", "next", "moveUp"
    // or "play" (the view plays through heroPlay).
    Q_INVOKABLE QVariantMap heroKey(int key, bool hasPrimaryFocus, int currentIndex) const;
    Q_INVOKABLE qreal bannerHeight(qreal width, qreal height, bool isTV, bool isTablet) const {
        return heroBannerHeight(width, height, isTV, isTablet);
    }

    Q_INVOKABLE void tapSectionItem(int section, int index);
    Q_INVOKABLE void openLibrary(int section);
    Q_INVOKABLE void openCollections();
    Q_INVOKABLE void openFavorites();
    Q_INVOKABLE void openSearch();

    // The continue row's cards: a tap plays, a long press opens the actions sheet, and the
    // view reports focus entering and leaving the row.
    Q_INVOKABLE void playContinue(int index);
    Q_INVOKABLE void showContinueActions(int index);
    Q_INVOKABLE void setContinueRowFocused(bool hasFocus);

    void handleItemTap(const MediaItem& item);
    QCoro::Task<> playItem(MediaItem item, bool skipWatchedAhead = true);
    QCoro::Task<> resolveContinueRows(bool forceRefresh = false, bool immediate = false,
                                      std::optional<QString> prioritySeriesId = std::nullopt);
    QCoro::Task<> runContinueActions(ContinueRow row);
    QCoro::Task<> markContinueWatched(ContinueRow row);
    QCoro::Task<> markContinuePreviousWatched(ContinueRow row);
    QCoro::Task<> playContinueFromStart(ContinueRow row);
    QCoro::Task<> refreshContinueRow(QString seriesId);
    void dropContinueRow(const ContinueRow& row);

signals:
    // The page's state: title, loading, failures.
    void changed();
    // The hero and the library rows, once per load: a continue-row update leaves their cards
    // standing instead of building every row again.
    void contentChanged();
    // The continue row's cards and status.
    void continueChanged();
    // The continue row emptied while it held the focus: the view gives the focus to the hero
    // (or to the back button without one) and scrolls to the top.
    void continueFocusHandOff(bool toHero);

private:
    ProviderContainer& container() const;
    MediaServerItemActions& actions();
    // From the first load on, a closing player route reloads the page.
    void followPlayback();
    QCoro::Task<> reloadAfterPlayback();
    void commitContinueRows(std::vector<ContinueRow> rows, bool immediate);
    void handOffContinueRowFocus();
    void setContinueStatus(std::optional<QString> text);
    void showNotice(const QString& text);
    QCoro::Task<QString> describeUnresolvedSeries(QString seriesId);
    QCoro::Task<> setSeasonQueue(const MediaItem& target, bool skipWatched,
                                 std::optional<QString> fallbackSeries);
    QCoro::Task<> forgetResumePosition(MediaItem item);
    void openContinueSeries(const ContinueRow& row);
    std::optional<ContinueRow> continueRowAt(int index) const;

    ProviderContainer* container_ = nullptr;
    QMetaObject::Connection followsPlayback_;
    QString sourceId_;
    std::shared_ptr<SourceAdapter> adapter_;
    std::shared_ptr<MediaServerAdapterBase> mediaServer_;
    std::optional<QString> sourceName_;
    bool isLoading_ = true;
    std::optional<QString> errorText_;
    std::optional<CredentialsUnavailableException> credentialFailure_;
    bool isUnsupported_ = false;
    std::vector<MediaItem> recentlyAdded_;
    std::vector<MediaItem> continueItems_;
    std::optional<std::vector<ContinueRow>> continueRows_;
    std::optional<std::vector<ContinueRow>> pendingContinueRows_;
    bool continueRowFocused_ = false;
    int continueGeneration_ = 0;
    std::optional<QString> continueStatus_;
    std::vector<LibrarySection> librarySections_;
    std::optional<MediaItem> collectionsLibrary_;
    std::unique_ptr<MediaServerItemActions> actions_;
    // A newer load makes an older one's results stale, whichever finishes last.
    quint64 loadGeneration_ = 0;
};

} // namespace kestro
