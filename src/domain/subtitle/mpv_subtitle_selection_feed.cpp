/*
 * Follows mpv's "sid" property for a native player and announces the selection once a file is
 * loaded. A table holds one feed per player; creating a feed also spawns the task that registers
 * the observer. Observed values arrive through a weak pointer and pass through the same selection
 * check that direct reads use. A shared flag tells every suspended task whether the player still
 * exists, so it must be tested after each wait before the player or its channel is touched.
 */
#include "domain/subtitle/mpv_subtitle_selection_feed.h"

#include <QPointer>
#include <unordered_map>

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/player_object_watch.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// Every live native player's feed; an entry goes with its player object.
std::unordered_map<const velune::PlatformPlayer*, std::shared_ptr<MpvSubtitleSelectionFeed>>&
feeds() {
    static std::unordered_map<const velune::PlatformPlayer*,
                              std::shared_ptr<MpvSubtitleSelectionFeed>>
        table;
    return table;
}

// Dead player, missing channel and unanswered read all end in the same exception, so callers
// handle a single kind of failure.
QCoro::Task<QString> readFrom(velune::NativePlayer* player, std::shared_ptr<const bool> alive,
                              QString name) {
    std::optional<QString> value;
    if (*alive) {
        const SharedFuture<MpvChannel*> opened = MpvChannel::ofNative(*player);
        MpvChannel* channel = co_await opened;
        // The player may have gone while the channel was opening, so the flag is tested again
        // before the channel is used.
        if (channel && *alive) {
            QCoro::Task<std::optional<QString>> reading = channel->readOne(name);
            value = co_await std::move(reading);
        }
    }
    if (!value)
        throw MpvStateError(QStringLiteral("mpv did not answer a read of ") + name);
    co_return *value;
}

QCoro::Task<bool> handleSid(std::weak_ptr<MpvSubtitleSelectionFeed> weak, QString value) {
    const std::shared_ptr<MpvSubtitleSelectionFeed> feed = weak.lock();
    // With the feed gone there is nobody to inform; true ends the matter, where false would ask
    // for another attempt.
    if (!feed)
        co_return true;
    QCoro::Task<bool> handling = feed->onSid(std::move(value));
    co_return co_await std::move(handling);
}

QCoro::Task<> startObserving(velune::NativePlayer* player, std::shared_ptr<const bool> alive,
                             std::weak_ptr<MpvSubtitleSelectionFeed> weak) {
    const QString name = QStringLiteral("sid");
    try {
        const SharedFuture<MpvChannel*> opened = MpvChannel::ofNative(*player);
        MpvChannel* channel = co_await opened;
        if (!*alive || weak.expired())
            co_return;
        // The callback holds the feed weakly, so the observation does not keep it alive.
        const bool observing =
            channel && channel->observeValue(name, [weak](QString value) {
                return handleSid(weak, std::move(value));
            });
        if (!observing)
            throw MpvStateError(QStringLiteral("mpv did not let ") + name + QStringLiteral(" be observed"));
    } catch (...) {
        if (const auto feed = weak.lock())
            feed->fail(describeException(std::current_exception()));
    }
}

} // namespace

std::shared_ptr<MpvSubtitleSelectionFeed> MpvSubtitleSelectionFeed::of(velune::Player& player) {
    velune::PlatformPlayer* const platform = &player.platform();
    auto* native = dynamic_cast<velune::NativePlayer*>(platform);
    if (!native)
        return nullptr;
    if (const auto found = feeds().find(platform); found != feeds().end())
        return found->second;
    // Once the player goes, the table drops its reference; a feed still held elsewhere survives,
    // and its reads then throw instead of touching the dead player.
    std::shared_ptr<const bool> alive =
        whenPlayerObjectGone(*platform, [platform] { feeds().erase(platform); });
    std::shared_ptr<MpvSubtitleSelectionFeed> feed(
        new MpvSubtitleSelectionFeed(
            [native, alive](QString name) { return readFrom(native, alive, std::move(name)); }),
        DeleteLater{});
    feeds().emplace(platform, feed);
    spawn(startObserving(native, alive, feed), QString::fromLatin1(kLogTag));
    return feed;
}

MpvSubtitleSelectionFeed::MpvSubtitleSelectionFeed(Read read, QObject* parent)
    : QObject(parent), read_(std::move(read)) {}

// The chapter count serves as the test for a loaded file. A file without chapters still answers
// "0", which is not empty, so its selection counts. A "no" is passed on as an id when a file is
// loaded.
QCoro::Task<std::optional<QString>> MpvSubtitleSelectionFeed::selection(QString raw) {
    const QString id = raw.trimmed();
    if (id.isEmpty() || id == QStringLiteral("auto"))
        co_return std::nullopt;
    QCoro::Task<QString> reading = read_(QStringLiteral("chapters"));
    const QString chapters = co_await std::move(reading);
    if (chapters.trimmed().isEmpty())
        co_return std::nullopt;
    co_return id;
}

QCoro::Task<bool> MpvSubtitleSelectionFeed::onSid(QString raw) {
    // The caller may drop the feed during the wait, so the signal is sent just if the object still
    // exists.
    QPointer<MpvSubtitleSelectionFeed> self(this);
    std::optional<QString> id;
    try {
        QCoro::Task<std::optional<QString>> judging = selection(std::move(raw));
        id = co_await std::move(judging);
    } catch (...) {
        // The file may not be loaded yet, so the value is offered again later rather than lost.
        co_return false;
    }
    if (id && self)
        emit selected(*id);
    co_return true;
}

QCoro::Task<std::optional<QString>> MpvSubtitleSelectionFeed::read() {
    try {
        QCoro::Task<QString> reading = read_(QStringLiteral("sid"));
        const QString raw = co_await std::move(reading);
        QCoro::Task<std::optional<QString>> judging = selection(raw);
        co_return co_await std::move(judging);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The error is stored before the signal, so a listener that asks for startError() already finds
// it.
void MpvSubtitleSelectionFeed::fail(const QString& error) {
    startError_ = error;
    fileLog().warning(QString::fromLatin1(kLogTag),
                      QStringLiteral("cannot follow mpv's sid (") + error +
                          QStringLiteral("): the subtitle menu shows the app's last request"));
    emit failed(error);
}

} // namespace kestro
