#pragma once

#include <memory>
#include <vector>

#include "domain/sources/source_manager.h"
#include "domain/sources/source_repository.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/subscription.h"

namespace kestro {

// The one source manager, over the database, the source repository and the media-server
// session revoker when one is provided.
extern const Provider<SourceManager> sourceManagerProvider;
// The source repository over the database and the vault.
extern const Provider<SourceRepository> sourceRepositoryProvider;
// Ends media-server sessions within 5 s; tests provide their own.
extern const Provider<MediaServerSessionRevoker> mediaServerSessionRevokerProvider;
// Deletes a removed source's sidecar subtitle copies; provided by the subtitle subsystem. While
// it is not, deleting a source skips the step.
extern const Provider<SidecarCopiesPurge> sidecarCopiesPurgeProvider;

// Makes the credential sweeper's "sources" step migrate and scan the sources' legacy secrets:
// the live repository for the live library, a repository of its own for a conflict copy.
// Call at start-up on the new registry, before the sweeper is first read; later calls on the
// same registry do nothing.
void installSourceSecretOwners(ProviderContainer& container);

// The stored sources, hydrated, in sort order; follows the repository's ordered watch.
class SourcesStream : public Notifier<AsyncValue<std::vector<MediaSourceWithOrder>>> {
public:
    explicit SourcesStream(SourceRepository& repository);
    // Drops the subscription and subscribes afresh, keeping the last list while it loads;
    // screens call it after they save, delete or reorder sources.
    void resubscribe();

private:
    void subscribe();
    SourceRepository& repository_;
    std::unique_ptr<Subscription> subscription_;
};

extern const Provider<SourcesStream> sourcesProvider;

} // namespace kestro
