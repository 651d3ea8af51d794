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
#include "presentation/pages/media_server/library_filter_state.h"
#include "presentation/pages/media_server/media_server_item_actions.h"

namespace kestro {

class MediaServerAdapterBase;
class ProviderContainer;

// Keeps what a library of the given collection type ("movies", "tvshows", "musicvideos",
// "homevideos") shows; any other type, or none, keeps everything.
std::vector<MediaItem> filterByLibraryKind(std::vector<MediaItem> items,
                                           const std::optional<QString>& collectionType);

// Columns and cell ratio of the media-server grids for a screen width: {columns, ratio}.
QVariantMap mediaGridLayout(qreal screenWidth);

// The library category page's state: one library of a media server, paged 50 at a time,
// under the filter bar's choice.
class LibraryCategoryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(QString libraryId MEMBER libraryId_ NOTIFY changed)
    // "Movie" or "Series" restricts the page to that kind; anything else restricts nothing.
    Q_PROPERTY(QString itemType MEMBER itemType_ NOTIFY changed)
    // The view's grid is taller than its viewport; until it is, further pages load by
    // themselves.
    Q_PROPERTY(bool canScroll READ canScroll WRITE setCanScroll NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool isUnsupported READ isUnsupported NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    // Empty without a failure.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasCredentialFailure READ hasCredentialFailure NOTIFY changed)
    // The credential failure's status, named as CredentialStatus's values; empty without one.
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    // One map per item: title, imageUrl, isPlayed, isFavorite, subtitle.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // {text, active} of each chip.
    Q_PROPERTY(QVariantMap sortChip READ sortChip NOTIFY changed)
    Q_PROPERTY(QVariantMap yearChip READ yearChip NOTIFY changed)
    Q_PROPERTY(QVariantMap ratingChip READ ratingChip NOTIFY changed)

public:
    static constexpr int pageSize = 50;

    explicit LibraryCategoryPageModel(QObject* parent = nullptr);
    ~LibraryCategoryPageModel() override;

    void setContainer(ProviderContainer* container) { container_ = container; }

    bool canScroll() const { return canScroll_; }
    void setCanScroll(bool canScroll);
    bool isLoading() const { return isLoading_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    bool isUnsupported() const { return isUnsupported_; }
    bool hasMore() const { return hasMore_; }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasCredentialFailure() const { return credentialFailure_.has_value(); }
    QString credentialStatus() const;
    const std::optional<CredentialsUnavailableException>& credentialFailure() const {
        return credentialFailure_;
    }
    const std::vector<MediaItem>& items() const { return items_; }
    QVariantList cards() const;
    const LibraryFilterState& filter() const { return filter_; }
    QVariantMap sortChip() const;
    QVariantMap yearChip() const;
    QVariantMap ratingChip() const;

    Q_INVOKABLE void start();
    // Loads from the first page; the refresh, retry and reload action.
    Q_INVOKABLE void loadData();
    // The next page, unless a load runs or the server holds no more.
    Q_INVOKABLE void loadMore();
    void onFilterChanged(const LibraryFilterState& filter);
    // The menus' choices, by position in their option lists.
    Q_INVOKABLE void chooseSort(int index);
    Q_INVOKABLE void chooseYear(int index);
    Q_INVOKABLE void chooseRating(int index);
    Q_INVOKABLE void resetFilters();
    // The TV menu entries {value, label, selected} of "sort", "year" or "rating"; the value is
    // the option's position, for chooseSort, chooseYear or chooseRating.
    Q_INVOKABLE QVariantList menuRows(const QString& menu) const;

    Q_INVOKABLE void tapItem(int index);
    Q_INVOKABLE virtual QVariantList quickActions(int index) const;
    // Runs a row of quickActions(index): "play" or "details".
    Q_INVOKABLE virtual void runQuickAction(int index, const QString& action);
    Q_INVOKABLE QVariantMap gridLayout(qreal screenWidth) const { return mediaGridLayout(screenWidth); }

    // The load that loadData starts, to await.
    QCoro::Task<> load();

signals:
    void changed();

protected:
    // What a page of another list of the server changes: the work before the first page, one
    // page from a server offset, what of a page shows, and where the next page starts.
    virtual QCoro::Task<> prepare(std::shared_ptr<MediaServerAdapterBase> adapter);
    virtual QCoro::Task<LibraryPage> fetchPage(std::shared_ptr<MediaServerAdapterBase> adapter,
                                               int serverStart);
    virtual std::vector<MediaItem> keptOf(std::vector<MediaItem> items) const;
    virtual int nextStart() const { return serverOffset_; }

    ProviderContainer& container() const;
    MediaServerItemActions& actions();
    void showNotice(const QString& text);

    std::vector<MediaItem> items_;
    bool hasMore_ = false;
    std::shared_ptr<MediaServerAdapterBase> adapter_;

private:
    QCoro::Task<> fetchItems(int serverStart, quint64 generation);
    void setFailure(std::exception_ptr error);

    ProviderContainer* container_ = nullptr;
    QString sourceId_;
    QString libraryId_;
    QString itemType_;
    bool canScroll_ = false;
    bool isLoading_ = true;
    bool isLoadingMore_ = false;
    bool isUnsupported_ = false;
    std::optional<QString> errorText_;
    std::optional<CredentialsUnavailableException> credentialFailure_;
    // Where the next page starts on the server: every item it sent, kept or not.
    int serverOffset_ = 0;
    std::optional<QString> collectionType_;
    LibraryFilterState filter_;
    std::unique_ptr<MediaServerItemActions> actions_;
    // A load, a refresh or a filter change makes the answers of earlier ones stale.
    quint64 generation_ = 0;
};

} // namespace kestro
