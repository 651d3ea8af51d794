#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "data/models/credential_status.h"
#include "data/models/media_source.h"
#include "domain/sources/media_server/media_server_login.h"
#include "domain/sources/registry/adapter_context.h"
#include "domain/sources/source_adapter.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class MediaServerSessionRevoker;

class AppDatabase;
class SourceRepository;

// One entry of the home grid's combined list of sources and playlists, in display order.
struct MediaLibraryReorderEntry {
    QString id; // a source id or a playlist id
    bool isSource = false;
    bool operator==(const MediaLibraryReorderEntry&) const = default;
};

// The app's entry point for configured sources: the per-source adapter cache and the
// operations on stored sources.
class SourceManager {
public:
    virtual ~SourceManager() = default;

    virtual QCoro::Task<std::optional<MediaSource>> getSource(QString id) = 0;
    // Every stored source with its secrets merged from the vault, in store order.
    virtual QCoro::Task<std::vector<MediaSource>> getAllSources() = 0;
    virtual QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString> ids) = 0;
    // Never pending: a vault that stays opening reads as unavailable.
    virtual QCoro::Task<std::optional<MediaSource>> getSettledSource(QString id) = 0;

    // The source's cached adapter, else one made through the source registry and cached.
    // Fails with "Source not found: " + id, or CredentialsUnavailableException when the
    // source's credentials block an adapter.
    virtual QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) = 0;

    virtual QCoro::Task<> addSource(MediaSource source) = 0;
    virtual QCoro::Task<> updateSource(MediaSource source,
                                       std::optional<CredentialStatus> editedFrom = {}) = 0;
    virtual QCoro::Task<> deleteSource(QString id) = 0;
    // Saved or not; the adapter made for the test is disposed right after it.
    virtual QCoro::Task<ConnectionResult> testConnection(MediaSource source) = 0;
    // Moves the entry at `oldIndex` to `newIndex` and writes each entry's list index as its
    // sort order; indexes outside the list change nothing.
    virtual QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry> entries,
                                              int oldIndex, int newIndex) = 0;
    virtual QCoro::Task<> updateLastAccess(QString id) = 0;

    virtual QCoro::Task<std::optional<CredentialStatus>>
    credentialProblemOf(QString id, bool askServer = false) = 0;
    // Ends the login of a source that was signed in but never saved.
    virtual void releaseUnsavedLogin(const MediaSource& source) = 0;
    // One login per access token that can still be read, first source first.
    virtual QCoro::Task<std::vector<MediaServerLogin>> readableLogins() = 0;
    virtual void releaseForgottenLogins(std::vector<MediaServerLogin> logins) = 0;
    // Drops and disposes every cached adapter.
    virtual QCoro::Task<> disposeAll() = 0;
};

// Deletes the folder of the source's sidecar subtitle copies; logs its own failures.
using SidecarCopiesPurge = std::function<QCoro::Task<>(QString sourceId)>;

// The app's source manager: one adapter per source, made on first use from the stored source
// once the vault has settled, and disposed when the source changes or goes away. Every
// operation runs on the UI thread.
class CachingSourceManager final : public SourceManager {
public:
    static constexpr const char* kLogTag = "SourceManager";

    using AdapterFactory =
        std::function<std::shared_ptr<SourceAdapter>(const MediaSource&, const AdapterContext&)>;
    // The revoker of media-server sessions, looked up at each release.
    using RevokerLookup = std::function<MediaServerSessionRevoker&()>;
    // The purge of sidecar copies, or nullptr while its subsystem has not joined.
    using SidecarPurgeLookup = std::function<const SidecarCopiesPurge*()>;

    // Without a factory, adapters come from the source registry; without a revoker lookup,
    // logins are ended by one shared revoker.
    CachingSourceManager(AppDatabase& database, SourceRepository& repository,
                         RevokerLookup revoker = {}, AdapterFactory adapterFactory = {},
                         SidecarPurgeLookup sidecarPurge = {});
    ~CachingSourceManager() override;

    QCoro::Task<std::optional<MediaSource>> getSource(QString id) override;
    QCoro::Task<std::vector<MediaSource>> getAllSources() override;
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString> ids) override;
    QCoro::Task<std::optional<MediaSource>> getSettledSource(QString id) override;
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override;
    QCoro::Task<> addSource(MediaSource source) override;
    QCoro::Task<> updateSource(MediaSource source,
                               std::optional<CredentialStatus> editedFrom = {}) override;
    QCoro::Task<> deleteSource(QString id) override;
    QCoro::Task<ConnectionResult> testConnection(MediaSource source) override;
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry> entries, int oldIndex,
                                      int newIndex) override;
    QCoro::Task<> updateLastAccess(QString id) override;
    QCoro::Task<std::optional<CredentialStatus>> credentialProblemOf(QString id,
                                                                     bool askServer) override;
    void releaseUnsavedLogin(const MediaSource& source) override;
    QCoro::Task<std::vector<MediaServerLogin>> readableLogins() override;
    void releaseForgottenLogins(std::vector<MediaServerLogin> logins) override;
    QCoro::Task<> disposeAll() override;

    // Login releases that have not ended yet; nothing waits for them.
    std::size_t runningReleases() const { return releases_.size(); }

    // The source registry's adapter for the source; when the registry fails, the kind's
    // factory is called directly.
    static MediaServerSessionRevoker& sharedRevoker();
    static std::shared_ptr<SourceAdapter> createThroughRegistry(const MediaSource& source,
                                                                const AdapterContext& context);

private:
    using AdapterPtr = std::shared_ptr<SourceAdapter>;

    QCoro::Task<AdapterPtr> createAndCacheAdapter(QString id);
    QCoro::Task<std::optional<CredentialStatus>> askCredentialProblem(QString id, bool askServer);
    AdapterPtr createAdapter(const MediaSource& source, bool observeLogin);
    SavedLoginObserver loginObserverFor(const QString& id);
    QCoro::Task<> disposeAdapter(QString id);
    quint64 generationOf(const QString& id) const;
    void releaseLogin(MediaServerLogin login, bool checkUnreadable);
    QCoro::Task<> runRelease(MediaServerLogin login, bool checkUnreadable, quint64 ticket);
    QCoro::Task<> revokeUnlessStillHeld(MediaServerLogin login, bool checkUnreadable);

    AppDatabase& database_;
    SourceRepository& repository_;
    RevokerLookup revoker_;
    SidecarPurgeLookup sidecarPurge_;
    AdapterFactory adapterFactory_;
    std::map<QString, AdapterPtr> adapters_;
    std::map<QString, SharedFuture<AdapterPtr>> pending_;
    // Raised each time a source's adapter is invalidated; absent counts as 0.
    std::map<QString, quint64> generations_;
    std::set<quint64> releases_;
    quint64 nextRelease_ = 0;
    // Cleared on destruction, so a release still running leaves the manager alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
