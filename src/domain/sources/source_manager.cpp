/*
 * Gives out one cached adapter per stored source, and carries updates and deletions through to
 * that cache, the disk caches, the database and the source's server login. A request for an
 * adapter looks in the cache, then joins or starts a shared making, which waits for the
 * credentials to settle before it calls the adapter factory. A generation counter per source id
 * ties this together: invalidating a source raises it, so a making or login observer begun earlier
 * can tell that it is outdated. Former media-server logins go to detached releases, which compare
 * them with the stored sources before revoking. Nothing is locked, so calls must stay on one
 * thread, and state read before a co_await may have changed after it.
 */
#include "domain/sources/source_manager.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/pending_report_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/descriptors/emby_descriptor.h"
#include "domain/sources/descriptors/jellyfin_descriptor.h"
#include "domain/sources/descriptors/local_descriptor.h"
#include "domain/sources/descriptors/m3u8_descriptor.h"
#include "domain/sources/descriptors/smb_descriptor.h"
#include "domain/sources/descriptors/webdav_descriptor.h"
#include "domain/sources/m3u8/playlist_disk_cache.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/media_server/media_server_address.h"
#include "domain/sources/media_server/media_server_session_revoker.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_repository.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

const QString kSourceManagerTag = QString::fromLatin1(CachingSourceManager::kLogTag);
// Bounds the wait in askCredentialProblem; when it runs out, the answer comes from the refusal
// mark the repository holds by then.
constexpr std::chrono::milliseconds kVerifyLoginLimit = 3s;

// The kind's factory, picked by the source's type.
std::shared_ptr<SourceAdapter> createByKind(const MediaSource& source,
                                            const AdapterContext& context) {
    switch (source.type) {
    case SourceType::smb:
        return createSmbSourceAdapter(source, context);
    case SourceType::emby:
        return createEmbySourceAdapter(source, context);
    case SourceType::jellyfin:
        return createJellyfinSourceAdapter(source, context);
    case SourceType::webdav:
        return createWebdavSourceAdapter(source, context);
    case SourceType::m3u8:
        return createM3u8SourceAdapter(source, context);
    case SourceType::local:
        return createLocalSourceAdapter(source, context);
    }
    // Each case above returns, so only a value without a case gets here, such as a number cast to
    // the enum.
    throw KestroError(QStringLiteral("Unknown source type of ") + source.id);
}

// Pending and unavailable wait for the vault; a lost secret must be entered again. A source
// whose login the server refused still gets an adapter, so the user can retry.
std::optional<CredentialStatus> adapterBlockedBy(CredentialStatus status) {
    switch (status) {
    case CredentialStatus::pending:
    case CredentialStatus::unavailable:
        // A status still pending counts as unavailable, so whoever catches the exception from
        // getAdapter sees one status for a secret that cannot be read now.
        return CredentialStatus::unavailable;
    case CredentialStatus::needsReentry:
        return CredentialStatus::needsReentry;
    case CredentialStatus::ok:
    case CredentialStatus::rejectedByServer:
        return std::nullopt;
    }
    return std::nullopt;
}

// A config that is no object, a missing key and a value of another type all give nullopt: a
// numeric userId of 7 reads as absent. An empty string is returned as a value.
std::optional<QString> configText(const MediaSource& source, const char* key) {
    if (!source.config.is_object())
        return std::nullopt;
    const auto found = source.config.find(key);
    if (found == source.config.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A source whose own token cannot be read now, on the same server and for the same user as
// the login, may hold that very session.
bool mightHold(const MediaSource& source, const MediaServerLogin& login) {
    if (sourceTypeCategory(source.type) != SourceCategory::mediaServer)
        return false;
    // For the remaining statuses the caller relies on its comparison of access tokens, so this
    // weaker match on server and user must not hold a login back.
    if (source.credentialStatus != CredentialStatus::pending &&
        source.credentialStatus != CredentialStatus::unavailable &&
        source.credentialStatus != CredentialStatus::needsReentry) {
        return false;
    }
    const std::optional<QString> userId = configText(source, "userId");
    const std::optional<QString> loginUserId = configText(login.source, "userId");
    // A user id missing on either side is no match, so such a source does not keep the login from
    // being revoked.
    if (!userId || !loginUserId || *userId != *loginUserId)
        return false;
    const std::optional<QString> serverUrl = configText(source, "serverUrl");
    if (!serverUrl)
        return false;
    // Equal text matches even when the address cannot be parsed. Only differing texts are compared
    // as parsed addresses, where a failed parse on either side means no match.
    if (*serverUrl == login.serverUrl)
        return true;
    const std::optional<MediaServerAddress> address = MediaServerAddress::tryParse(*serverUrl);
    const std::optional<MediaServerAddress> loginAddress =
        MediaServerAddress::tryParse(login.serverUrl);
    return address && loginAddress && *address == *loginAddress;
}

// Keeps the adapter alive while its check runs, also past the time limit.
QCoro::Task<> verifySavedLoginOf([[maybe_unused]] std::shared_ptr<SourceAdapter> adapter,
                                 MediaServerAdapterBase* mediaServer) {
    co_await mediaServer->verifySavedLogin();
}

} // namespace

// An empty revoker or adapterFactory is replaced by its default, so both members can be called
// without a test, while sidecarPurge_ may stay empty and is tested in deleteSource. The database
// and repository are held by reference and must outlive the manager.
CachingSourceManager::CachingSourceManager(AppDatabase& database, SourceRepository& repository,
                                           RevokerLookup revoker, AdapterFactory adapterFactory,
                                           SidecarPurgeLookup sidecarPurge)
    : database_(database), repository_(repository),
      revoker_(revoker ? std::move(revoker) : RevokerLookup(&CachingSourceManager::sharedRevoker)),
      sidecarPurge_(std::move(sidecarPurge)),
      adapterFactory_(adapterFactory
                          ? std::move(adapterFactory)
                          : AdapterFactory(&CachingSourceManager::createThroughRegistry)) {}

// Releases hold their own shared pointer to this flag, so they can still read it once the
// manager's members are gone.
CachingSourceManager::~CachingSourceManager() {
    *alive_ = false;
}

MediaServerSessionRevoker& CachingSourceManager::sharedRevoker() {
    // Made on the first call and kept until the program ends, so managers without a lookup of
    // their own share it.
    static MediaServerSessionRevoker revoker;
    return revoker;
}

std::shared_ptr<SourceAdapter>
CachingSourceManager::createThroughRegistry(const MediaSource& source,
                                            const AdapterContext& context) {
    try {
        // Whatever the registry throws is logged and dropped; only an exception from createByKind
        // reaches the caller.
        return SourceRegistry::instance().createAdapter(source, context);
    } catch (...) {
        debugConsole(QStringLiteral("[SourceManager] registry createAdapter failed for ") +
                     toWire(source.type) + QStringLiteral(": ") + currentExceptionTypeName() +
                     QStringLiteral("\nfalling back to legacy switch"));
    }
    return createByKind(source, context);
}

// ---- reading

QCoro::Task<std::optional<MediaSource>> CachingSourceManager::getSource(QString id) {
    return repository_.get(std::move(id));
}

QCoro::Task<std::vector<MediaSource>> CachingSourceManager::getAllSources() {
    return repository_.getAll();
}

QCoro::Task<QHash<QString, MediaSource>>
CachingSourceManager::getSourcesByIds(std::vector<QString> ids) {
    return repository_.getByIds(std::move(ids));
}

QCoro::Task<std::optional<MediaSource>> CachingSourceManager::getSettledSource(QString id) {
    std::optional<MediaSource> source = co_await getSource(id);
    if (!source || (source->credentialStatus != CredentialStatus::pending &&
                    source->credentialStatus != CredentialStatus::unavailable)) {
        co_return source;
    }
    // Waits on the repository with the status just seen. The copy read above predates that wait,
    // so the source is read again afterwards and may by then be changed or gone.
    co_await repository_.settle(source->credentialStatus);
    source = co_await getSource(id);
    if (source && source->credentialStatus == CredentialStatus::pending) {
        // Only the returned copy is turned from pending to unavailable; nothing is written back to
        // the store.
        MediaSourceChanges changes;
        changes.credentialStatus = CredentialStatus::unavailable;
        source = source->copyWith(changes);
    }
    co_return source;
}

// ---- the adapter cache

quint64 CachingSourceManager::generationOf(const QString& id) const {
    // Counters are never erased, not even on deletion. A source stored again under the same id
    // goes on from the old number, so observers from its earlier life stay outdated.
    const auto found = generations_.find(id);
    return found == generations_.end() ? 0 : found->second;
}

QCoro::Task<std::shared_ptr<SourceAdapter>> CachingSourceManager::getAdapter(QString sourceId) {
    if (const auto cached = adapters_.find(sourceId); cached != adapters_.end()) {
        AdapterPtr adapter = cached->second;
        co_return adapter;
    }
    SharedFuture<AdapterPtr> making;
    if (const auto started = pending_.find(sourceId); started != pending_.end()) {
        // Callers that arrive during a making wait for the same future: two requests for one id
        // while the vault is opening lead to one factory call and one shared adapter.
        making = started->second;
    } else {
        making = SharedFuture<AdapterPtr>::fromTask(createAndCacheAdapter(sourceId));
        // A making that finished at once has already cleaned up after itself.
        if (!making.isFinished())
            pending_[sourceId] = making;
    }
    // A failure is not cached. createAndCacheAdapter removes its pending entry before it rethrows,
    // so the next call starts a new making.
    AdapterPtr adapter = co_await making;
    co_return adapter;
}

QCoro::Task<std::shared_ptr<SourceAdapter>>
CachingSourceManager::createAndCacheAdapter(QString id) {
    // Taken before the first co_await, so an invalidation during the wait shows as a difference.
    // If the making starts at 2 and updateSource raises the counter to 3 meanwhile, 3 != 2
    // discards the source just read and sets restart.
    const quint64 generation = generationOf(id);
    AdapterPtr adapter;
    std::exception_ptr failure;
    bool restart = false;
    try {
        const std::optional<MediaSource> source = co_await getSettledSource(id);
        if (generationOf(id) != generation) {
            // Updated or deleted meanwhile: start again from what is stored now.
            restart = true;
        } else if (!source) {
            throw KestroError(QStringLiteral("Source not found: ") + id);
        } else if (const std::optional<CredentialStatus> blocked =
                       adapterBlockedBy(source->credentialStatus)) {
            throw CredentialsUnavailableException(id, *blocked);
        } else {
            // There is no suspension between the generation check and the store into adapters_, so
            // an adapter built from an outdated source cannot enter the cache. Adding a co_await
            // here would break that.
            adapter = createAdapter(*source, true);
            adapters_[id] = adapter;
        }
    } catch (...) {
        // Kept rather than rethrown at once, because the pending entry has to go first; otherwise
        // later callers would join a making that has already failed.
        failure = std::current_exception();
    }
    // After an invalidation the old entry is already gone, and one found under this id may belong
    // to a newer making. Erasing that one would let a further caller start a duplicate.
    if (generationOf(id) == generation)
        pending_.erase(id);
    if (failure)
        std::rethrow_exception(failure);
    if (restart) {
        // Goes through getAdapter rather than calling itself, so it uses an adapter or a making
        // that another caller has started since the invalidation.
        AdapterPtr fresh = co_await getAdapter(id);
        co_return fresh;
    }
    co_return adapter;
}

std::shared_ptr<SourceAdapter> CachingSourceManager::createAdapter(const MediaSource& source,
                                                                   bool observeLogin) {
    AdapterContext context;
    // An adapter that saves its source through this callback is itself dropped from the cache and
    // disposed by updateSource, so it must cope with dispose running during its own call. The
    // callback holds a plain this and may be used only while the manager lives.
    context.updateSource = [this](MediaSource updated, std::optional<CredentialStatus> from) {
        return updateSource(std::move(updated), from);
    };
    if (observeLogin)
        context.loginObserver = loginObserverFor(source.id);
    return adapterFactory_(source, context);
}

SavedLoginObserver CachingSourceManager::loginObserverFor(const QString& id) {
    // Fixed when the adapter is made. For an adapter made at generation 4, an update raises the
    // counter to 5, and both callbacks then compare 5 with 4 and leave the repository alone.
    const quint64 generation = generationOf(id);
    // A late answer for an adapter that has been replaced changes nothing.
    return SavedLoginObserver{[this, id, generation] {
                                  if (generationOf(id) == generation)
                                      repository_.markLoginRejected(id);
                              },
                              [this, id, generation] {
                                  if (generationOf(id) == generation)
                                      repository_.clearLoginRejected(id);
                              }};
}

QCoro::Task<> CachingSourceManager::disposeAdapter(QString id) {
    // Raised before anything else and even when no adapter is cached, because a making still in
    // progress has to notice the invalidation.
    ++generations_[id];
    // Callers already waiting keep their copy of the future; new callers start a making of their
    // own.
    pending_.erase(id);
    const auto cached = adapters_.find(id);
    if (cached == adapters_.end())
        co_return;
    // Taken out of the map before dispose is awaited, so a getAdapter call during that wait makes
    // a new adapter instead of receiving one being torn down. The local pointer keeps the object
    // alive until dispose ends.
    const AdapterPtr adapter = cached->second;
    adapters_.erase(cached);
    co_await adapter->dispose();
}

QCoro::Task<> CachingSourceManager::disposeAll() {
    // The ids are gathered first because the loop that uses them erases from pending_, which must
    // not happen while iterating over that map.
    std::set<QString> ids;
    for (const auto& [id, adapter] : adapters_)
        ids.insert(id);
    for (const auto& [id, making] : pending_)
        ids.insert(id);
    for (const QString& id : ids) {
        ++generations_[id];
        pending_.erase(id);
    }
    // The cache is emptied in one step before the first wait, so an adapter made while the old
    // ones are being disposed lands in the new map and is left alone.
    const std::map<QString, AdapterPtr> dropped = std::exchange(adapters_, {});
    // Every adapter is disposed even when one of them fails; the first failure is reported.
    std::exception_ptr failure;
    for (const auto& [id, adapter] : dropped) {
        try {
            co_await adapter->dispose();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- writing

QCoro::Task<> CachingSourceManager::addSource(MediaSource source) {
    // If the highest source order is 4 and the highest playlist order is 6, the new source is
    // stored with 7.
    const qint64 sources = co_await database_.sourceDao().getMaxSortOrder();
    const qint64 playlists = co_await database_.playlistDao().getMaxSortOrder();
    // Sources and playlists share the home grid's order: a new source comes after both.
    co_await repository_.insert(std::move(source), std::max(sources, playlists) + 1);
}

QCoro::Task<> CachingSourceManager::updateSource(MediaSource source,
                                                 std::optional<CredentialStatus> editedFrom) {
    const QString id = source.id;
    // The store is written before the adapter is dropped. In the reverse order, a getAdapter call
    // in between could cache an adapter built from the old source. The previous source is kept
    // because its login may need releasing.
    const std::optional<MediaSource> previous = co_await repository_.update(source, editedFrom);
    co_await disposeAdapter(id);
    // The refusal mark belonged to the former login. It is cleared after disposeAdapter has raised
    // the generation, so the old adapter's observer cannot set it again.
    repository_.clearLoginRejected(id);
    const PlaylistDiskCache cache;
    co_await cache.clear(id);
    if (!previous || sourceTypeCategory(previous->type) != SourceCategory::mediaServer)
        co_return;
    const std::optional<MediaServerLogin> before = MediaServerLogin::of(*previous);
    if (!before)
        co_return;
    const std::optional<MediaServerLogin> after = MediaServerLogin::of(source);
    // An edit that keeps the token, such as a rename, keeps the session. A changed token, or a new
    // source without a login, releases the old one, and the release still checks whether another
    // source uses it.
    if (!after || after->accessToken != before->accessToken)
        releaseLogin(*before, true);
}

QCoro::Task<> CachingSourceManager::deleteSource(QString id) {
    co_await disposeAdapter(id);
    const PlaylistDiskCache cache;
    co_await cache.clear(id);
    if (const SidecarCopiesPurge* purge = sidecarPurge_ ? sidecarPurge_() : nullptr) {
        // The copy keeps the callable alive across the co_await, whatever happens meanwhile to the
        // object behind the pointer.
        const SidecarCopiesPurge purgeNow = *purge;
        co_await purgeNow(id);
    }
    co_await database_.historyDao().deleteHistoryBySourceId(id);
    co_await database_.pendingReportDao().removeForSource(id);
    // The source is removed after its history and pending reports. If one of the earlier steps
    // throws, it is still stored and the deletion can be repeated. The returned source supplies
    // the login to release.
    const std::optional<MediaSource> removed = co_await repository_.deleteSource(id);
    repository_.clearLoginRejected(id);
    // An adapter made while the steps above ran.
    co_await disposeAdapter(id);
    if (!removed)
        co_return;
    if (const std::optional<MediaServerLogin> login = MediaServerLogin::of(*removed)) {
        releaseLogin(*login, true);
    } else if (sourceTypeCategory(removed->type) == SourceCategory::mediaServer &&
               removed->credentialStatus != CredentialStatus::ok) {
        // Without a token there is nothing to hand to the revoker, so the session is left as it is
        // and only the log tells of it.
        fileLog().info(kSourceManagerTag,
                       QStringLiteral("login revocation skipped: the deleted source's token "
                                      "is unreadable (") +
                           nameOf(removed->credentialStatus) + QLatin1Char(')'));
    }
}

QCoro::Task<ConnectionResult> CachingSourceManager::testConnection(MediaSource source) {
    // No login observer: a refused test login must not mark the stored source as refused.
    const AdapterPtr adapter = createAdapter(source, false);
    std::optional<ConnectionResult> result;
    std::exception_ptr failure;
    try {
        result = co_await adapter->testConnection();
        // Only a success is stored; a failed test leaves the online status unchanged. If this
        // write throws, the whole test fails, although the server did answer.
        if (result->ok)
            co_await database_.sourceDao().updateOnlineStatus(source.id, true);
    } catch (...) {
        // A co_await is not allowed inside a catch handler, so the exception is carried past it.
        // That way the adapter is disposed on success and on failure alike.
        failure = std::current_exception();
    }
    co_await adapter->dispose();
    if (failure)
        std::rethrow_exception(failure);
    const ConnectionResult answer = *result;
    co_return answer;
}

QCoro::Task<>
CachingSourceManager::reorderMediaLibrary(std::vector<MediaLibraryReorderEntry> entries,
                                          int oldIndex, int newIndex) {
    const int count = int(entries.size());
    // An empty list has no valid index and ends here too, before anything is written.
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex >= count)
        co_return;
    std::vector<MediaLibraryReorderEntry> reordered = entries;
    const MediaLibraryReorderEntry moved = reordered[std::size_t(oldIndex)];
    reordered.erase(reordered.begin() + oldIndex);
    // newIndex counts in the list after the removal. Moving index 0 to 2 in a, b, c, d first
    // leaves b, c, d and then gives b, c, a, d, so the entry ends up at 2. The last index stays
    // valid, as it is then the end of the shortened list.
    reordered.insert(reordered.begin() + newIndex, moved);
    std::vector<SourceDao::SortOrderEntry> sources;
    PlaylistDao::SortOrders playlists;
    // Both kinds share one numbering, which leaves gaps within each: for source s, playlist p,
    // source t, the sources get 0 and 2 and the playlist gets 1.
    for (std::size_t position = 0; position < reordered.size(); ++position) {
        const MediaLibraryReorderEntry& entry = reordered[position];
        if (entry.isSource)
            sources.emplace_back(entry.id, qint64(position));
        else
            playlists.emplace_back(entry.id, qint64(position));
    }
    if (!sources.empty())
        co_await database_.sourceDao().batchUpdateSortOrders(std::move(sources));
    if (!playlists.empty())
        co_await database_.playlistDao().batchUpdateSortOrders(std::move(playlists));
}

QCoro::Task<> CachingSourceManager::updateLastAccess(QString id) {
    co_await database_.sourceDao().updateLastAccess(std::move(id), Clock::instance().now());
}

// ---- credentials and logins

QCoro::Task<std::optional<CredentialStatus>>
CachingSourceManager::credentialProblemOf(QString id, bool askServer) {
    std::optional<CredentialStatus> problem;
    try {
        problem = co_await askCredentialProblem(id, askServer);
    } catch (const CredentialsUnavailableException& unavailable) {
        // The status can change between the check's own read and getAdapter, which then throws;
        // its status is the answer here, not an error.
        problem = unavailable.status();
    } catch (...) {
        fileLog().info(kSourceManagerTag,
                       QStringLiteral("credential check skipped: ") + currentExceptionTypeName());
        // No answer means that no problem was found or that the check could not be made, so
        // callers must not read it as proof of a working login.
        problem.reset();
    }
    co_return problem;
}

QCoro::Task<std::optional<CredentialStatus>>
CachingSourceManager::askCredentialProblem(QString id, bool askServer) {
    const std::optional<MediaSource> source = co_await getSource(id);
    if (!source)
        co_return std::nullopt;
    // A problem already known is answered from the store, without making an adapter or asking the
    // server.
    if (isProblem(source->credentialStatus))
        co_return source->credentialStatus;
    if (!askServer || sourceTypeCategory(source->type) != SourceCategory::mediaServer)
        co_return std::nullopt;
    // Has to be the cached adapter rather than one made as in testConnection: only adapters from
    // getAdapter carry the login observer that records a refusal.
    const AdapterPtr adapter = co_await getAdapter(id);
    auto* mediaServer = dynamic_cast<MediaServerAdapterBase*>(adapter.get());
    if (!mediaServer)
        co_return std::nullopt;
    try {
        // When the limit passes only the wait ends. The check goes on, so a refusal that arrives
        // late can still be recorded and found by the next call.
        QCoro::Task<> verifying =
            withTimeout(verifySavedLoginOf(adapter, mediaServer), kVerifyLoginLimit);
        co_await std::move(verifying);
    } catch (...) {
        // A refusal reaches the login observer; any other outcome says nothing new.
        bestEffort(FailureLevel::debug, kSourceManagerTag,
                   QStringLiteral("Verifying the saved login"));
    }
    // The check returns no verdict of its own, so the result is read from the mark that the
    // observer sets in the repository.
    if (repository_.isLoginRejected(id))
        co_return CredentialStatus::rejectedByServer;
    co_return std::nullopt;
}

// Passes false for checkUnreadable: a stored source with the same token still keeps the login
// alive, but one whose token cannot be read does not.
void CachingSourceManager::releaseUnsavedLogin(const MediaSource& source) {
    if (std::optional<MediaServerLogin> login = MediaServerLogin::of(source))
        releaseLogin(std::move(*login), false);
}

QCoro::Task<std::vector<MediaServerLogin>> CachingSourceManager::readableLogins() {
    const std::vector<MediaSource> sources = co_await getAllSources();
    std::vector<MediaServerLogin> logins;
    std::set<QString> tokens;
    for (const MediaSource& source : sources) {
        if (sourceTypeCategory(source.type) != SourceCategory::mediaServer)
            continue;
        std::optional<MediaServerLogin> login = MediaServerLogin::of(source);
        // Insertion fails for a token already seen, so tokens A, B, A give two logins, those of
        // the first two sources. Each login carries its token and stays usable for
        // releaseForgottenLogins once the stored secrets are gone.
        if (login && tokens.insert(login->accessToken).second)
            logins.push_back(std::move(*login));
    }
    co_return logins;
}

void CachingSourceManager::releaseForgottenLogins(std::vector<MediaServerLogin> logins) {
    // Every login gets its own detached release, so a failure in one does not stop the others.
    for (MediaServerLogin& login : logins)
        releaseLogin(std::move(login), false);
}

void CachingSourceManager::releaseLogin(MediaServerLogin login, bool checkUnreadable) {
    const quint64 ticket = nextRelease_++;
    // Entered before the coroutine starts. A release that finishes at once would otherwise erase
    // its ticket before it was added, and runningReleases would count it forever.
    releases_.insert(ticket);
    spawn(runRelease(std::move(login), checkUnreadable, ticket),
          kSourceManagerTag + QStringLiteral(" login release"));
}

QCoro::Task<> CachingSourceManager::runRelease(MediaServerLogin login, bool checkUnreadable,
                                               quint64 ticket) {
    // Copied before the first wait, because reading alive_ afterwards would touch a manager that
    // may be destroyed.
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await revokeUnlessStillHeld(std::move(login), checkUnreadable);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive)
        releases_.erase(ticket);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CachingSourceManager::revokeUnlessStillHeld(MediaServerLogin login,
                                                          bool checkUnreadable) {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<MediaSource> sources;
    bool readable = false;
    try {
        // Read when the release runs rather than passed in, so the decision rests on what is
        // stored after the update or deletion, including sources saved since then.
        sources = co_await repository_.getAll();
        readable = true;
    } catch (...) {
        fileLog().info(kSourceManagerTag,
                       QStringLiteral("login revocation skipped, sources unreadable: ") +
                           currentExceptionTypeName());
    }
    // If the sources cannot be read, nobody can tell whether the login is still in use, so it is
    // kept. The alive test has to come before the next use of a member.
    if (!readable || !*alive)
        co_return;
    const QString label = sourceTypeLabel(login.source.type);
    for (const MediaSource& source : sources) {
        const std::optional<MediaServerLogin> held = MediaServerLogin::of(source);
        // Revoking ends the session behind the token, so one stored source with the same token is
        // enough to keep it.
        if (held && held->accessToken == login.accessToken) {
            fileLog().info(kSourceManagerTag,
                           label + QStringLiteral(" login kept: another source still uses it"));
            co_return;
        }
    }
    if (checkUnreadable) {
        for (const MediaSource& source : sources) {
            // In doubt the session is left open: a source on the same server and user that needs
            // its secret entered again blocks the revocation, since ending the session might sign
            // that source out.
            if (mightHold(source, login)) {
                fileLog().info(kSourceManagerTag,
                               label + QStringLiteral(" login kept: a source on the same "
                                                      "server and user has a token this "
                                                      "device cannot read"));
                co_return;
            }
        }
    }
    // Looked up only after the checks, so a skipped release never asks for a revoker. No member is
    // touched after the wait below, so the manager may be destroyed while the server is being
    // asked.
    MediaServerSessionRevoker& revoker = revoker_();
    QCoro::Task<> revoking = revoker.revoke(std::move(login));
    co_await std::move(revoking);
}

} // namespace kestro
