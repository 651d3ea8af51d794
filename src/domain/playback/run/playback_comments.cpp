/*
 * Decides whether the run's item gets bullet comments and starts their loading. The triggers after
 * an open, after a switch and from the comments switch all spawn load(), which checks the service,
 * the setting, the item's id and its kind before it asks for anything.
 */
#include "domain/playback/run/playback_comments.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include "core/logging/debug_console.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/playback_run.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono_literals;

namespace {

const QString kPlaybackCommentsTag = QStringLiteral("PlayerPage");

} // namespace

QVariantMap danmakuMetadataOf(const PlayerMediaItem& item) {
    // Metadata that is no JSON object, such as an array, counts as none. The rest goes through
    // JSON text, from the nlohmann type to Qt's.
    const auto& metadata = item.metadata();
    if (!metadata || !metadata->is_object())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(metadata->dump()))
        .object()
        .toVariantMap();
}

bool danmakuEligible(const PlayerMediaItem& item) {
    const auto& metadata = item.metadata();
    if (!metadata || !metadata->is_object())
        return false;
    const auto kind = metadata->find("embyType");
    if (kind == metadata->end() || !kind->is_string())
        return false;
    if (*kind == "episode")
        return true;
    if (*kind != "movie")
        return false;
    // A film whose productionYear is present but null is refused like one without the key.
    const auto year = metadata->find("productionYear");
    return year != metadata->end() && !year->is_null();
}

std::optional<QString> PlaybackComments::mediaRefId() const {
    if (!run_.item || !run_.item->sourceId() || !run_.item->path())
        return std::nullopt;
    return *run_.item->sourceId() + QLatin1Char(':') + *run_.item->path();
}

void PlaybackComments::clear() {
    if (DanmakuNotifier* comments = run_.services().danmaku)
        comments->clear();
}

void PlaybackComments::afterFirstOpen() {
    // The flag is set even when load() then returns because comments are off; turning them on
    // later loads through switched().
    if (std::exchange(requested_, true))
        return;
    spawn(load(), kPlaybackCommentsTag);
}

void PlaybackComments::afterSwitch() { spawn(load(), kPlaybackCommentsTag); }

void PlaybackComments::switched(bool wasOn, bool isOn) {
    DanmakuNotifier* comments = run_.services().danmaku;
    if (!comments || wasOn || !isOn)
        return;
    const DanmakuState& state = comments->state();
    // An attempt already made or still running is not repeated, so turning the switch off and on
    // again does not load twice.
    if (!state.loadAttempted && !state.isLoading)
        spawn(load(), kPlaybackCommentsTag);
}

QCoro::Task<> PlaybackComments::load() {
    DanmakuNotifier* comments = run_.services().danmaku;
    const auto& enabled = run_.services().commentsEnabled;
    if (!comments || !enabled || !enabled())
        co_return;
    const std::optional<QString> refId = mediaRefId();
    if (!refId)
        co_return;
    // A copy, since run_.item may change while the load below is awaited. The dereference relies
    // on mediaRefId() having found an item.
    const PlayerMediaItem item = *run_.item;
    if (!danmakuEligible(item)) {
        comments->markSkipped(qtTrId("danmaku.skippedReason.unsupportedType"));
        co_return;
    }
    const RunAlive alive = run_.alive();
    try {
        QCoro::Task<> loading = comments->loadDanmaku(*refId, danmakuMetadataOf(item), item.title());
        co_await std::move(loading);
    } catch (...) {
        // The load ends its own failures in the comment log; what escapes it is only noted.
        debugConsole(QStringLiteral("[Player] Failed to load danmaku: ") +
                     describeException(std::current_exception()));
        co_return;
    }
    // alive is taken before the wait and tested first, because run_ is a reference that must not
    // be read once the run is gone.
    if (!alive || run_.closing)
        co_return;
    const DanmakuState& state = comments->state();
    if (!state.comments.empty() && state.matchResult)
        run_.view().showFloatingSnackBar(qtTrId("danmaku.comments").arg(state.comments.size()), 2s);
}

} // namespace kestro
