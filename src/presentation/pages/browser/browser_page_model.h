#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

#include "presentation/pages/browser/browser_rows_model.h"
#include "presentation/providers/file_operation_providers.h"
#include "router/app_route.h"
#include "router/route_observer.h"

namespace kestro {

class BrowserSettingsNotifier;
class LastPlayedInDirectory;
class ProviderContainer;
class SinglePathBrowse;
class SnackBarQueue;

// The state of one folder screen of the browser: the listing of its key (source id, ":",
// path), the folder's last played entry, the rows, the selection and the running file
// operation, and the reveal of a row after the listing or a return from another screen. The
// page hands it its list or grid as `rowsView`; reveals move that view and focus its rows.
class BrowserPageModel : public QObject, public RouteAware {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(QString path MEMBER path_ NOTIFY changed)
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY changed)
    // The ListView or GridView that shows the rows. Its own signal: the page binds it from
    // isGridView, which `changed` notifies, so `changed` here would loop that binding.
    Q_PROPERTY(QQuickItem* rowsView READ rowsView WRITE setRowsView NOTIFY rowsViewChanged)
    Q_PROPERTY(kestro::BrowserRowsModel* rows READ rows CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {label, path, current} per crumb.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY changed)
    // "loading", "error", "credentials", "empty", "waiting" (rows wait for the last played
    // entry) or "rows".
    Q_PROPERTY(QString contentState READ contentState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    Q_PROPERTY(bool isGridView READ isGridView NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(bool hasLastPlayed READ hasLastPlayed NOTIFY changed)
    Q_PROPERTY(bool backToTopVisible READ backToTopVisible NOTIFY backToTopVisibleChanged)

    Q_PROPERTY(bool isSelectionMode READ isSelectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)

    // The status strip: shown while a browser file operation runs.
    Q_PROPERTY(bool operationRunning READ operationRunning NOTIFY operationChanged)
    Q_PROPERTY(QString stripLine1 READ stripLine1 NOTIFY operationChanged)
    Q_PROPERTY(QString stripLine2 READ stripLine2 NOTIFY operationChanged)
    // Negative while indeterminate.
    Q_PROPERTY(qreal stripProgress READ stripProgress NOTIFY operationChanged)

public:
    explicit BrowserPageModel(QObject* parent = nullptr);
    ~BrowserPageModel() override;

    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    QQuickItem* rowsView() const { return rowsView_; }
    void setRowsView(QQuickItem* view);
    BrowserRowsModel* rows() { return &rows_; }

    QString title() const;
    QVariantList crumbs() const;
    QString contentState() const;
    QString errorText() const;
    QString credentialStatus() const;
    bool isGridView() const;
    bool hasVideo() const;
    bool hasLastPlayed() const { return lastPlayed_.has_value(); }
    bool backToTopVisible() const { return backToTopVisible_; }
    bool isSelectionMode() const;
    int selectedCount() const;
    bool allSelected() const;
    bool operationRunning() const;
    QString stripLine1() const;
    QString stripLine2() const;
    qreal stripProgress() const;

    // The listing key: source id, ":" and the path as given.
    QString listingKey() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openRow(int index);
    Q_INVOKABLE void longPressRow(int index);
    Q_INVOKABLE void toggleRowSelection(int index);
    Q_INVOKABLE void playFromFolder();
    Q_INVOKABLE void navigateToCrumb(const QString& crumbPath);
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void back();
    Q_INVOKABLE void setScrollOffset(qreal offset);

    // The app bar's menus as TV menu entries, and what a choice of each does.
    Q_INVOKABLE QVariantList sortMenuEntries() const;
    Q_INVOKABLE void chooseSort(const QVariant& value);
    Q_INVOKABLE QVariantList moreMenuEntries() const;
    Q_INVOKABLE void chooseMore(const QVariant& value);
    Q_INVOKABLE void toggleGridView();

    Q_INVOKABLE void exitSelectionMode();
    // Deselects everything (leaving selection mode) when all rows are selected, else selects all.
    Q_INVOKABLE void selectAllOrNone();
    Q_INVOKABLE void copySelected();
    Q_INVOKABLE void moveSelected();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void saveAsSource();

    // The user's own row focus, as the page sees it: the path of the focused row, or empty.
    QString focusedRowPath() const;

    // The work behind the invokables, to await in tests.
    QCoro::Task<> openItem(SourceItem item);
    QCoro::Task<> showItemOptions(SourceItem item);
    QCoro::Task<> transferSelected(bool move);
    QCoro::Task<> deleteSelectedEntries();
    QCoro::Task<> transferItem(SourceItem item, bool move);
    QCoro::Task<> deleteItem(SourceItem item);
    QCoro::Task<> saveFolderAsSource();

    void didPushNext() override;
    void didPopNext() override;

signals:
    void changed();
    void rowsViewChanged();
    void backToTopVisibleChanged();
    void selectionChanged();
    void operationChanged();

private:
    struct RevealRequest {
        QString path;
        bool force = false;
    };
    using OperationRun =
        std::function<QCoro::Task<FileOperationResult>(FileOperationNotifier&)>;

    ProviderContainer& container() const;
    bool isCurrentRoute() const;
    const std::vector<SourceItem>& items() const { return rows_.items(); }
    void onListingChanged();
    void onLastPlayedChanged();
    void updateRows();
    void handOverThumbnails(const BrowseResult& result);
    QCoro::Task<> playItem(SourceItem item);
    QCoro::Task<> runFileOperation(FileOperationType type, OperationRun run, QString verb,
                                   std::function<QString(int)> success,
                                   std::optional<QString> alsoRefresh);
    QCoro::Task<> runTransfer(bool move, QStringList paths, QString destination);
    QCoro::Task<> runDelete(QStringList paths);
    bool refuseWhileBusy();
    void showSnack(const QString& text, bool floating = true, bool error = false);
    QCoro::Task<std::optional<QString>> pickDirectory(bool move, int count, QStringList excluded,
                                                      QString startPath);
    QCoro::Task<bool> confirm(QVariantMap question);
    QCoro::Task<bool> isFavorite(SourceItem item);
    QCoro::Task<> setFavorite(SourceItem item, bool add);

    void startReveal(const QString& path, bool force);
    // Starts the reveal that waited for the rows' view to stand in a window.
    void resumePendingReveal();
    QCoro::Task<> reveal(RevealRequest request);
    QCoro::Task<> afterReturn();
    void keepFocusInViewAfterStripSlidesIn();
    QQuickWindow* window() const;
    QQuickItem* rowItem(int index) const;
    bool rowFullyVisible(const QString& path) const;
    void alignRow(QQuickItem* row);
    void focusRow(QQuickItem* row, bool force);

    QString sourceId_;
    QString path_;
    QPointer<AppRoute> route_;
    QPointer<QQuickItem> rowsView_;
    QMetaObject::Connection rowsViewWindow_;
    BrowserRowsModel rows_;
    bool started_ = false;

    std::shared_ptr<SinglePathBrowse> listing_;
    std::shared_ptr<LastPlayedInDirectory> lastPlayedWatch_;
    QPointer<BrowserSettingsNotifier> settings_;
    std::optional<QString> lastPlayed_;
    bool lastPlayedSettled_ = false;
    std::optional<QString> lastThumbnailKey_;
    bool backToTopVisible_ = false;
    std::optional<std::optional<FileOperationType>> lastOperation_;
    std::shared_ptr<void> stripTimer_;

    // Reveal and restoration.
    std::optional<QString> revealOnceKey_;
    bool covered_ = false;
    std::optional<QString> lastPlayedWhenCovered_;
    std::optional<QString> focusedWhenCovered_;
    // A reveal that waits for its view to stand in a window, or for its route to be current.
    std::optional<RevealRequest> pendingReveal_;
    quint64 revealGeneration_ = 0;
};

} // namespace kestro
