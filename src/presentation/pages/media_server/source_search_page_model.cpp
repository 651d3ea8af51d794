/*
 * Searches one media server as the user types and keeps the results, loading and failure state for
 * the page. start() resolves the adapter, and until that succeeds a search returns without doing
 * anything. Typed text passes through a debounce timer to submit() and performSearch(), which
 * records the query in currentQuery_. That field decides whose answer may show: after each wait a
 * search compares its own query with it and gives way if they differ.
 */
#include "presentation/pages/media_server/source_search_page_model.h"

#include <QPointer>
#include <QSet>

#include "core/logging/file_log_service.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/media/card_data.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kSourceSearchTag = QStringLiteral("SourceSearch");

// The quotes make blanks at either end of a query visible in the log.
QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

SourceSearchPageModel::SourceSearchPageModel(QObject* parent) : QObject(parent) {}

SourceSearchPageModel::~SourceSearchPageModel() = default;

ProviderContainer& SourceSearchPageModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

MediaServerItemActions& SourceSearchPageModel::actions() {
    // Created on first use, when the container and source id have been set; the source id in force
    // then is the one it is built with.
    if (!actions_)
        actions_ = std::make_unique<MediaServerItemActions>(container(), sourceId_);
    return *actions_;
}

QString SourceSearchPageModel::credentialStatus() const {
    return credentialFailure_ ? credentialStatusName(credentialFailure_->status()) : QString();
}

QVariantList SourceSearchPageModel::cards() const {
    QVariantList list;
    for (const MediaItem& item : results_)
        list << CardData::fromMediaItem(item).toVariantMap();
    return list;
}

void SourceSearchPageModel::start() {
    spawn(initAdapter(), QStringLiteral("[SourceSearchPage] adapter"));
}

// Runs at start and again after a credential failure was dealt with, so success also recomputes
// isUnsupported_.
QCoro::Task<> SourceSearchPageModel::initAdapter() {
    const QPointer<SourceSearchPageModel> self(this);
    const QString sourceId = sourceId_;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SourceManager> manager = container().shared(sourceManagerProvider);
        QCoro::Task<std::shared_ptr<SourceAdapter>> asking = manager->getAdapter(sourceId);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(asking);
        if (!self)
            co_return;
        searchable_ = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter);
        actions().setPlaybackAdapter(std::dynamic_pointer_cast<Streamable>(adapter));
        // An adapter that is not a media server is no error: the page just reports the source as
        // unsupported.
        isUnsupported_ = !searchable_;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the page is checked, so a failure is recorded even if the page has closed
    // meanwhile.
    FileLogService::instance().error(kSourceSearchTag, QStringLiteral("_initAdapter failed"),
                                     failureText(failure));
    if (!self)
        co_return;
    credentialFailure_ = credentialFailureOf(failure, sourceId);
    // A credential failure may be put right by the user, so it doesn't mark the source as
    // unsupported; other failures do.
    if (!credentialFailure_)
        isUnsupported_ = true;
    emit changed();
}

void SourceSearchPageModel::onSearchChanged(const QString& text) {
    // Let go before the empty check, so that clearing the field also drops a search still waiting
    // for its timer.
    pendingSearch_.reset();
    if (text.isEmpty()) {
        results_.clear();
        // Makes a running search stale. That search then returns without touching isLoading_,
        // which is why it is cleared here.
        currentQuery_.clear();
        isLoading_ = false;
        emit changed();
        return;
    }
    const QPointer<SourceSearchPageModel> self(this);
    const auto fire = [self, text] {
        if (self)
            self->submit(text);
    };
    // A timer function set on the model takes the place of the view's timers.
    pendingSearch_ = timers_ ? timers_(debounce, fire) : ViewTimers::start(debounce, fire);
}

void SourceSearchPageModel::submit(const QString& query) {
    spawn(performSearch(query), QStringLiteral("[SourceSearchPage] search"));
}

QCoro::Task<> SourceSearchPageModel::performSearch(QString query) {
    const std::shared_ptr<MediaServerAdapterBase> searchable = searchable_;
    if (!searchable || query.isEmpty())
        co_return;
    // The previous results stay until this search succeeds, so they are still there while it runs
    // and if it fails.
    isLoading_ = true;
    errorText_.reset();
    credentialFailure_.reset();
    currentQuery_ = query;
    emit changed();
    FileLogService& log = FileLogService::instance();
    log.info(kSourceSearchTag, QStringLiteral("search start: ") + quoted(query));
    const QPointer<SourceSearchPageModel> self(this);
    const QString sourceId = sourceId_;
    std::vector<MediaItem> found;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<MediaItem>> searching = searchable->search(query, resultLimit);
        found = co_await std::move(searching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        log.error(kSourceSearchTag, QStringLiteral("search failed: ") + quoted(query),
                  failureText(failure));
        // A stale failure is logged but not shown. If "ab" starts while "a" is pending, a failing
        // "a" ends here and leaves the loading state to "ab".
        if (currentQuery_ != query)
            co_return;
        errorText_ = failureText(failure);
        credentialFailure_ = credentialFailureOf(failure, sourceId);
        isLoading_ = false;
        emit changed();
        co_return;
    }
    if (currentQuery_ != query)
        co_return;
    // Lists each kind once for the log, in the order of first appearance: three films and a series
    // give two entries.
    QStringList kinds;
    for (const MediaItem& item : found)
        if (!kinds.contains(toWire(item.kind)))
            kinds << toWire(item.kind);
    log.info(kSourceSearchTag, QStringLiteral("search done: ") + quoted(query) +
                                   QStringLiteral(" -> ") + QString::number(found.size()) +
                                   QStringLiteral(" items [") + kinds.join(u',') + u']');
    QCoro::Task<> flushing = log.flush();
    co_await std::move(flushing);
    // A query started during the flush has its own answer coming: this one no longer shows.
    if (!self || currentQuery_ != query)
        co_return;
    // Replaced only after the last wait, so results and loading state change together in one
    // signal.
    results_ = std::move(found);
    isLoading_ = false;
    emit changed();
}

// Repeats the last submitted query, not text still waiting for its timer; without one it does
// nothing.
void SourceSearchPageModel::searchAgain() {
    if (!currentQuery_.isEmpty())
        submit(currentQuery_);
}

void SourceSearchPageModel::reloadAfterCredentials() {
    credentialFailure_.reset();
    errorText_.reset();
    emit changed();
    const QPointer<SourceSearchPageModel> self(this);
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine,
    // while captures would die with the temporary lambda at its first suspension.
    spawn([](QPointer<SourceSearchPageModel> self) -> QCoro::Task<> {
        QCoro::Task<> initialising = self->initAdapter();
        co_await std::move(initialising);
        // With credentials still failing, a new search would clear the failure just reported, so
        // it is skipped.
        if (self && !self->credentialFailure_)
            self->searchAgain();
    }(self), QStringLiteral("[SourceSearchPage] reload"));
}

void SourceSearchPageModel::tapItem(int index) {
    if (index < 0 || index >= int(results_.size()))
        return;
    actions().handleItemTap(this, results_[std::size_t(index)], [this] { searchAgain(); }, true);
}

QVariantList SourceSearchPageModel::quickActions(int index) const {
    // Being const, this can't create the actions object, so there are no rows until something else
    // has, such as a successful initAdapter().
    if (index < 0 || index >= int(results_.size()) || !actions_)
        return {};
    return actions_->quickActionRows(results_[std::size_t(index)]);
}

void SourceSearchPageModel::runQuickAction(int index, const QString& action) {
    if (index < 0 || index >= int(results_.size()))
        return;
    // The callback repeats the current search, so that the results can reflect what the action
    // changed.
    actions().runQuickAction(this, results_[std::size_t(index)], action, [this] { searchAgain(); });
}

} // namespace kestro
