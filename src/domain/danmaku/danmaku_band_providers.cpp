/*
 * Publishes the parsed header of the selected ASS track once, after asking the player for it up to
 * four times. Constructing the notifier spawns the reading coroutine, and the state stays loading
 * until a header arrives or the attempts run out. The notifier and the coroutine share one flag
 * that the destructor sets, so the coroutine can outlive the notifier without touching it.
 */
#include "domain/danmaku/danmaku_band_providers.h"

#include <array>
#include <chrono>
#include <utility>

#include "domain/player/player_providers.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"

namespace kestro {
namespace {

constexpr const char* kDanmakuBandProvidersTag = "DanmakuBand";

// The waits before each attempt; a track just selected is opened by the engine a little later.
constexpr std::array<std::chrono::milliseconds, 4> kHeaderWaits{
    std::chrono::milliseconds(0), std::chrono::milliseconds(300), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(3000)};

} // namespace

const Provider<AssScriptHeaderReader> assScriptHeaderReaderProvider{
    "assScriptHeaderReaderProvider", [](ProviderContainer& container) {
        PlayerNotifier* player = &container.read(playerProvider);
        return std::make_shared<AssScriptHeaderReader>(AssScriptHeaderReader{
            [player](QString trackId) { return player->readSubtitleAssHeader(std::move(trackId)); },
            {}});
    }};

SelectedAssScript::SelectedAssScript(ProviderContainer& container, AssScriptKey key)
    : Notifier(AsyncValue<std::optional<AssScriptLayout>>::loading()) {
    spawn(readHeader(gone_, this, container.read(assScriptHeaderReaderProvider),
                     std::move(key.trackId)),
          QString::fromUtf8(kDanmakuBandProvidersTag));
}

SelectedAssScript::~SelectedAssScript() {
    *gone_ = true;
}

// Static, with its arguments taken by value, so everything the coroutine needs lives in its own
// frame. `self` may dangle after a suspension and is used only once `gone` has been checked.
QCoro::Task<> SelectedAssScript::readHeader(std::shared_ptr<const bool> gone,
                                            SelectedAssScript* self, AssScriptHeaderReader reader,
                                            QString trackId) {
    // The waits add up: the attempts start about 0, 0.3, 1.3 and 4.3 s in, plus the time the reads
    // take.
    for (const std::chrono::milliseconds wait : kHeaderWaits) {
        if (wait.count() > 0) {
            QCoro::Task<> waiting = delay(wait, reader.timers);
            co_await std::move(waiting);
        }
        if (*gone)
            co_return;
        QCoro::Task<std::optional<QString>> reading = reader.read(trackId);
        const std::optional<QString> header = co_await std::move(reading);
        // Checked again because the read suspends too, and the notifier may have been destroyed
        // meanwhile.
        if (*gone)
            co_return;
        if (header) {
            self->publish(AsyncValue<std::optional<AssScriptLayout>>::data(
                AssScriptLayout::parse(*header)));
            co_return;
        }
    }
    // No header is published as data without a value, so watchers leave the loading state and see
    // no error.
    self->publish(AsyncValue<std::optional<AssScriptLayout>>::data(std::nullopt));
}

const AutoDisposeFamily<SelectedAssScript, AssScriptKey> selectedAssScriptProvider{
    "selectedAssScriptProvider", [](ProviderContainer& container, const AssScriptKey& key) {
        return std::make_shared<SelectedAssScript>(container, key);
    }};

} // namespace kestro
