/*
 * Builds the thumbnail services and places them in the provider container. provideThumbnailSlots()
 * assembles the headless chain: run gate and self-heal, the generator that uses both, a facade
 * over it, and the background service on top. The parts share one owner, so a closure that holds
 * the generator keeps the gate alive too. isThumbnailGeneratingProvider mirrors the service's
 * state for one media reference.
 */
#include "domain/thumbnail/thumbnail_providers.h"

#include "core/preferences/preferences_providers.h"
#include "data/database/database_providers.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/background_thumbnail_service.h"
#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/thumbnail_gates.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_self_heal.h"

namespace kestro {

namespace {

// What the headless generator refers to; it is declared last, so that it goes first.
struct HeadlessThumbnailParts {
    ThumbnailRunGate gate;
    std::unique_ptr<ThumbnailSelfHeal> selfHeal;
    std::unique_ptr<MpvThumbnailGenerator> generator;
};

// Turns the shared future into the task type the generator's dependency returns. It is taken by
// value, so the coroutine frame owns its copy.
QCoro::Task<> awaitEngineReady(SharedFuture<void> ready) {
    co_await ready;
}

std::shared_ptr<BackgroundThumbnailService> makeBackgroundThumbnailService(ProviderContainer& c,
                                                                           ThumbnailSlotTiming timing) {
    auto parts = std::make_shared<HeadlessThumbnailParts>();
    parts->selfHeal = ThumbnailSelfHeal::forApp(c.read(sharedPreferencesProvider));
    ProviderContainer* registry = &c;
    ThumbnailRunGate* gate = &parts->gate;
    // registry and gate are plain pointers: the container must outlive the generator, while the
    // gate lives in the same parts. playerProvider is read when the closure runs, not while the
    // service is being built.
    parts->generator = std::make_unique<MpvThumbnailGenerator>(MpvThumbnailGenerator::Dependencies{
        [registry, gate] { return wireThumbnailGate(*gate, registry->read(playerProvider)); },
        [ready = timing.engineReady] { return awaitEngineReady(ready); }, parts->gate,
        *parts->selfHeal});
    // Whoever holds the generator holds the gate and the self-heal it refers to.
    const std::shared_ptr<MpvThumbnailGenerator> headless(parts, parts->generator.get());
    auto facade = std::make_shared<VideoFrameThumbnailGenerator>(
        VideoFrameThumbnailGenerator::Dependencies{headless, parts->gate});
    return std::make_shared<BackgroundThumbnailService>(BackgroundThumbnailService::Dependencies{
        c.read(databaseProvider), c.read(sourceManagerProvider),
        std::make_shared<SmbThumbnailGenerator>(facade), {}, {},
        [headless, gate] {
            // Unwiring comes before disposal, so the player and the window no longer drive the
            // gate when it closes. The undo may be empty, since the gate is wired only at the
            // first job.
            if (const std::function<void()> undo = headless->takeGateUndo())
                undo();
            gate->dispose();
        },
        timing.startAfter});
}

} // namespace

const Provider<ThumbnailService> thumbnailServiceProvider{
    "thumbnailServiceProvider", [](ProviderContainer& c) {
        return std::make_shared<ThumbnailService>(c.read(databaseProvider));
    }};

// Has no factory here, so readers that may run before provideThumbnailSlots() have to test
// exists() first.
const Provider<SmbThumbnailService> smbThumbnailServiceProvider{
    "smbThumbnailServiceProvider", "smbThumbnailServiceProvider is provided by the thumbnails "
                                   "subsystem"};

const Provider<NetworkThumbnailService> networkThumbnailServiceProvider{
    "networkThumbnailServiceProvider", "networkThumbnailServiceProvider is provided by the "
                                       "thumbnails subsystem"};

const ProviderFamily<ValueNotifier<bool>, QString> isThumbnailGeneratingProvider{
    "isThumbnailGeneratingProvider", [](ProviderContainer& c, const QString& mediaRefId) {
        // Until the thumbnails subsystem provides its queue, nothing is being generated.
        if (!c.exists(smbThumbnailServiceProvider))
            return std::make_shared<ValueNotifier<bool>>(false);
        SmbThumbnailService& service = c.read(smbThumbnailServiceProvider);
        auto generating = std::make_shared<ValueNotifier<bool>>(service.isGenerating(mediaRefId));
        // The notifier is the connection's context, so its destruction ends the connection. The
        // lambda holds it by raw pointer, since a shared one would keep it alive from within its
        // own connection.
        QObject::connect(&service, &SmbThumbnailService::stateChanged, generating.get(),
                         [raw = generating.get(), &service, mediaRefId] {
                             raw->set(service.isGenerating(mediaRefId));
                         });
        return generating;
    }};

void provideThumbnailSlots(ProviderContainer& container, ThumbnailSlotTiming timing) {
    // Neither slot is provided then, and isThumbnailGeneratingProvider falls back to a constant
    // false.
    if (!container.exists(databaseProvider))
        return;
    container.provide<SmbThumbnailService>(smbThumbnailServiceProvider,
                                           makeBackgroundThumbnailService(container, timing));
    container.provide(networkThumbnailServiceProvider,
                      std::make_shared<NetworkThumbnailService>(timing.startAfter));
}

} // namespace kestro
