/*
 * Grabs the frame a native player is showing through libmpv's screenshot-raw command and turns it
 * into JPEG bytes. The coroutine asks the player for its core, opens an extra client on it and
 * hands that client to a worker on a detached thread. The worker runs the command, checks and
 * encodes the answer and passes the bytes back through a shared future. Afterwards it gives the
 * client up and signals its end, which the core's owner may be waiting for. The checks and the
 * encoding are plain functions of the answer and need no player.
 */
#include "domain/engine/screenshot.h"

#include <QBuffer>
#include <QtEndian>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "mpv/core_clients.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/shared_future.h"

namespace kestro {
namespace {

using velune::MpvValue;

// One capture on a client of its own. The core's owner stops it by waiting for its end, so
// the core is never destroyed under a running command.
struct ScreenshotWorker {
    std::shared_ptr<velune::CoreClients> clients;
    mpv_handle* client = nullptr;
    int workerId = 0;
    int quality = kScreenshotJpegQuality;
    SharedFuture<std::optional<QByteArray>>::Promise result;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;

    // The outcome is delivered first and the client released after it, so the awaiting coroutine
    // may resume while finish() is still at work. An exception from the capture travels through
    // the future instead of ending the process, and finish() runs on both paths.
    void run() {
        try {
            result.complete(capture());
        } catch (...) {
            result.fail(std::current_exception());
        }
        finish();
    }

    // Blocks its thread until libmpv has answered, which is why it runs on the worker and not in
    // the coroutine.
    std::optional<QByteArray> capture() const {
        const velune::MPV& mpv = clients->mpv();
        // The named-argument form; "video" takes the frame without subtitles or OSD.
        const std::optional<MpvValue> raw =
            velune::withStringMapNode({{QStringLiteral("name"), QStringLiteral("screenshot-raw")},
                                       {QStringLiteral("flags"), QStringLiteral("video")}},
                                      [&](mpv_node* args) -> std::optional<MpvValue> {
                                          velune::MpvNodeResult answer(mpv);
                                          if (mpv.mpv_command_node(client, args, answer.node()) < 0)
                                              return std::nullopt;
                                          // The value is read out while the result object that
                                          // holds libmpv's node is still in scope.
                                          return answer.value();
                                      });
        if (!raw)
            return std::nullopt;
        return encodeRawScreenshot(*raw, quality);
    }

    // Destroys the client, leaves the owner's list and wakes a waiting stopper, in that order.
    void finish() {
        clients->mpv().mpv_destroy(client);
        clients->removeWorker(workerId);
        {
            // Setting the flag under the mutex keeps the wake-up from falling between a waiter's
            // test of the flag and its going to sleep.
            std::lock_guard lock(mutex);
            ended = true;
        }
        endedChanged.notify_all();
    }

    void waitEnded() {
        std::unique_lock lock(mutex);
        // The predicate covers a worker that ended before the wait began as well as spurious
        // wake-ups.
        endedChanged.wait(lock, [this] { return ended; });
    }
};

// Strict about the type: a missing key, a string or a floating-point 1920.0 gives nothing.
std::optional<qint64> integerOf(const MpvValue& raw, const char* key) {
    const auto found = raw.find(key);
    if (found == raw.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<qint64>();
}

} // namespace

std::optional<QImage> rawScreenshotImage(const MpvValue& raw) {
    if (!raw.is_object())
        return std::nullopt;
    const std::optional<qint64> w = integerOf(raw, "w");
    const std::optional<qint64> h = integerOf(raw, "h");
    const std::optional<qint64> stride = integerOf(raw, "stride");
    const auto data = raw.find("data");
    if (!w || !h || !stride || data == raw.end() || !data->is_binary())
        return std::nullopt;
    const auto format = raw.find("format");
    if (format != raw.end() && !(format->is_string() && format->get<std::string>() == "bgr0"))
        return std::nullopt;
    // These limits let every size below be cast to int, and they keep the 64-bit product of stride
    // and height from overflowing. A stride may exceed four bytes per pixel, since rows can be
    // padded, but may not be smaller.
    if (*w <= 0 || *h <= 0 || *w > std::numeric_limits<int>::max() / 4 ||
        *h > std::numeric_limits<int>::max() || *stride < 4 * *w ||
        *stride > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto& bytes = data->get_binary();
    // The last row needs its pixels but not its padding. For 1920x1080 with a stride of 7744 that
    // is 7744 * 1079 + 7680 = 8363456 bytes; fewer would let the conversion read past the end.
    if (static_cast<qint64>(bytes.size()) < *stride * (*h - 1) + 4 * *w)
        return std::nullopt;
    // On a little-endian machine the words of bgr0 rows read as 0xXXRRGGBB, which is RGB32;
    // the conversion drops the ignored byte into a three-channel copy.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "bgr0 rows are read as RGB32 words");
    // This image only borrows the bytes of the answer. The conversion below allocates its own
    // pixels, so what is returned may outlive `raw`.
    const QImage rows(bytes.data(), static_cast<int>(*w), static_cast<int>(*h),
                      static_cast<qsizetype>(*stride), QImage::Format_RGB32);
    QImage image = rows.convertToFormat(QImage::Format_RGB888);
    // A null image means the conversion could not allocate its copy.
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> encodeRawScreenshot(const MpvValue& raw, int quality) {
    const std::optional<QImage> image = rawScreenshotImage(raw);
    if (!image)
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "JPG", quality))
        return std::nullopt;
    return jpeg;
}

// The first three messages must match whole; the last two are matched by their beginning because
// variable text follows. Case counts, surrounding blanks do not.
bool isScreenshotFailureLine(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed == QLatin1String("Taking screenshot failed.") ||
           trimmed == QLatin1String("Error writing screenshot!") ||
           trimmed == QLatin1String("Error when converting image.") ||
           trimmed.startsWith(QLatin1String("Invalid screenshot filename")) ||
           trimmed.startsWith(QLatin1String("Can't save screenshot, file "));
}

// The player must not be null. After the first suspension only the numeric handle is used, not the
// player itself.
QCoro::Task<std::optional<QByteArray>> screenshotPlayerJpeg(velune::Player* player) {
    auto* native = dynamic_cast<velune::NativePlayer*>(&player->platform());
    if (!native)
        co_return std::nullopt;
    const qint64 handle = co_await native->handle();
    velune::NativeLibrary::path(); // VeluneNotInitializedError before libmpv was found
    auto* core = reinterpret_cast<mpv_handle*>(static_cast<quintptr>(handle));
    const std::shared_ptr<velune::CoreClients> clients =
        core ? velune::CoreClients::of(core) : nullptr;
    if (!clients)
        co_return std::nullopt;

    auto worker = std::make_shared<ScreenshotWorker>();
    worker->clients = clients;
    // The worker owns `clients`, so a stop callback that held the worker strongly would keep both
    // alive for as long as it was stored.
    const std::weak_ptr<ScreenshotWorker> weak = worker;
    // The worker's id is filled in here, before the thread starts, because finish() needs it to
    // leave the list.
    worker->client = clients->createWeakClient(
        "screenshot",
        [weak] {
            // A worker already gone has ended.
            if (const std::shared_ptr<ScreenshotWorker> running = weak.lock())
                running->waitEnded();
        },
        &worker->workerId);
    if (!worker->client)
        co_return std::nullopt;
    const SharedFuture<std::optional<QByteArray>> outcome = worker->result.future();
    try {
        // The thread holds its own reference to the worker, so the capture can finish even if this
        // coroutine is destroyed meanwhile.
        std::thread(&ScreenshotWorker::run, worker).detach();
    } catch (const std::system_error&) {
        worker->finish(); // the thread never ran: release its client here
        throw;
    }
    std::optional<QByteArray> jpeg = co_await outcome.wait();
    co_return jpeg;
}

} // namespace kestro
