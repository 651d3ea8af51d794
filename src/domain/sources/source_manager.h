#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/credential_status.h"
#include "data/models/media_source.h"
#include "domain/sources/media_server/media_server_login.h"
#include "domain/sources/source_adapter.h"

namespace kestro {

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

} // namespace kestro
