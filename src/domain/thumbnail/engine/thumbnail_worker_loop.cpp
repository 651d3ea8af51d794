/*
 * Runs thumbnail jobs inside the worker process. A detached reader thread cuts framed messages
 * from the input pipe, stores a cancel in an atomic at once and queues the rest in an inbox, which
 * the main thread empties one message at a time through handle(). A job goes on to runJob, which
 * creates an engine when there is none, grabs a frame, encodes it and moves the JPEG into place;
 * the result returns as one framed message. The start message must come first, and "ready" goes
 * out before the first job is handled.
 */
#include "domain/thumbnail/engine/thumbnail_worker_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "domain/thumbnail/engine/frame_encoder.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "domain/thumbnail/engine/headless_mpv.h"

namespace kestro {

namespace {

// Writes the bytes to path + ".tmp", flushed to storage, then renames it into place.
void writeWhole(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot open " + temporary.toStdString() + ": " +
                                 file.errorString().toStdString());
    // The order matters: flush() hands Qt's buffer to the kernel and fsync() waits for storage. A
    // rename before both could leave a truncated JPEG under the final name after a power loss.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw std::runtime_error("cannot write " + temporary.toStdString());
    file.close();
    // std::rename replaces an existing target in one step, where QFile::rename would refuse. Both
    // names lie in the same directory, so the file is not copied across file systems.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0)
        throw std::runtime_error("cannot rename to " + path.toStdString());
}

// The steady clock ignores changes to the wall clock. The cast drops fractions, so 1.9 ms reads as
// 1.
std::int64_t sinceMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

ThumbnailWorkerLoop::ThumbnailWorkerLoop(MpvWorkerConfig config, std::int64_t appPid,
                                         const std::atomic<std::int64_t>& cancelCell, Send send)
    : config_(std::move(config)), appPid_(appPid), cancelCell_(cancelCell), send_(std::move(send)) {}

ThumbnailWorkerLoop::~ThumbnailWorkerLoop() = default;

// A marker that cannot be opened is passed over and the work goes on without it. If the process
// dies before disarmMarker() runs, the file stays on disk.
void ThumbnailWorkerLoop::armMarker() const {
    if (!config_.markerPath)
        return;
    QFile marker(*config_.markerPath);
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(thumbnailMarkerContent(config_.markerHead, appPid_).toUtf8());
}

void ThumbnailWorkerLoop::disarmMarker() const {
    if (config_.markerPath)
        QFile::remove(*config_.markerPath);
}

void ThumbnailWorkerLoop::destroyEngine() {
    engine_.reset();
}

void ThumbnailWorkerLoop::handle(const ThumbnailMessage& message) {
    if (!message.is_array() || message.empty() || !message[0].is_string())
        return;
    const std::string tag = message[0].get<std::string>();
    if (tag == "job") {
        if (message.size() < 3 || !message[1].is_number_integer())
            throw ThumbnailMessageError("job without an integer id");
        const std::int64_t id = message[1].get<std::int64_t>();
        // Armed before runJob because creating the engine, grabbing and destroying the engine all
        // happen inside it or in the catch below.
        armMarker();
        MpvThumbnailJobResult result;
        try {
            result = runJob(id, message[2]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "thumbnail job %lld failed: %s\n", static_cast<long long>(id),
                         error.what());
            // After an exception the engine's state is unknown, so the next job builds a new one.
            // A job map that fromMap rejects ends here too, and is answered with internalError.
            destroyEngine();
            result = MpvThumbnailJobResult::statusOnly(GrabStatus::internalError);
        }
        // Removed before the result is sent, so an owner that has the answer no longer finds this
        // job's marker.
        disarmMarker();
        send_(ThumbnailMessage::array({"result", id, result.toMap()}));
    } else if (tag == "shutdown") {
        // Tearing down an engine is engine work as well, hence the marker around it. Without an
        // engine there is nothing to guard.
        if (engine_) {
            armMarker();
            destroyEngine();
            disarmMarker();
        }
        send_(ThumbnailMessage::array({"bye"}));
        finished_ = true;
    }
}

MpvThumbnailJobResult ThumbnailWorkerLoop::runJob(std::int64_t id, const ThumbnailMessage& map) {
    // Catches a cancel that arrived while the job was still queued, before any parsing or engine
    // start. The cell holds one id, so a later cancel replaces an earlier one.
    if (cancelCell_.load() == id)
        return MpvThumbnailJobResult::statusOnly(GrabStatus::cancelled);
    const MpvThumbnailJob job = MpvThumbnailJob::fromMap(map);
    if (!engine_) {
        // Kept in a local until setup has succeeded. A failed setup destroys it on return and
        // leaves engine_ null, so the next job tries again from the start.
        std::unique_ptr<HeadlessMpv> engine = HeadlessMpv::create(config_.libraryPath);
        if (!engine)
            return MpvThumbnailJobResult::statusOnly(GrabStatus::engineUnavailable);
        const InstanceSetup setup = setUpThumbnailEngine(*engine, config_.decoderThreads);
        if (setup.initializeCode < 0)
            return MpvThumbnailJobResult::statusOnly(GrabStatus::engineUnavailable);
        engine_ = std::move(engine);
        ++serial_;
        jobsOnEngine_ = 0;
        failedOptions_ = setup.failedOptions;
    }
    const auto started = std::chrono::steady_clock::now();
    // The grabber gets its clock and its cancel test as callbacks. The cancel test reads the
    // atomic afresh on each call, so a cancel stored by the reader thread can be seen during a
    // grab.
    MpvFrameGrabber grabber(
        *engine_, [started] { return sinceMs(started); },
        [this, id] { return cancelCell_.load() == id; }, config_.deadlines);
    GrabResult grab = grabber.grab(job.toRequest());
    ++jobsOnEngine_;

    MpvThumbnailJobResult result;
    if (grab.status == GrabStatus::ok && grab.frame) {
        const auto encodeStart = std::chrono::steady_clock::now();
        try {
            const GrabbedFrame& frame = *grab.frame;
            const RawFrameView view{frame.data, frame.width, frame.height, frame.stride,
                                    frame.rotation};
            const QByteArray jpeg = job.still ? encodeStillJpeg(view) : encodeThumbnailJpeg(view);
            writeWhole(job.output, jpeg);
            result.written = true;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "thumbnail encode failed: %s\n", error.what());
            // A failed encode or write says nothing against the engine, so the exception stops
            // here and the engine is kept. The other grab details survive for the report, and a
            // half-written temporary file is removed.
            grab = grab.withStatus(GrabStatus::encodeFailed);
            QFile::remove(job.output + QStringLiteral(".tmp"));
        }
        result.encodeMs = sinceMs(encodeStart);
    }
    // The pixels are dropped before the result is moved and before the engine may be destroyed;
    // the owner gets the JPEG through the file, not through the message.
    grab.frame.reset();
    result.grab = std::move(grab);
    result.handleSerial = serial_;
    result.failedOptions = failedOptions_;
    // Checked after the job: with a limit of 50, the 50th grab raises the count to 50 and the
    // engine goes, so the next job starts a new one with serial_ one higher and the count at 0.
    if (result.grab.engineStuck || jobsOnEngine_ >= config_.jobsPerEngine)
        destroyEngine();
    return result;
}

namespace {

// A pipe may deliver fewer bytes than asked for, so it reads on until size is reached. End of
// input gives false even when part of the data has already arrived.
bool readExactly(int fd, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<ThumbnailMessage> readMessage(int fd) {
    char head[4];
    if (!readExactly(fd, head, sizeof head))
        return std::nullopt;
    ThumbnailFrameReader reader;
    reader.append(QByteArray(head, sizeof head));
    // Big-endian: the bytes 00 00 01 2C give 256 + 44 = 300. The casts through unsigned char keep
    // bytes from 0x80 up from being sign-extended.
    const quint32 length = (static_cast<quint32>(static_cast<unsigned char>(head[0])) << 24) |
                           (static_cast<quint32>(static_cast<unsigned char>(head[1])) << 16) |
                           (static_cast<quint32>(static_cast<unsigned char>(head[2])) << 8) |
                           static_cast<quint32>(static_cast<unsigned char>(head[3]));
    // Tested before the body is allocated, since a broken head such as FF FF FF FF would ask for
    // almost 4 GiB. The caller treats the empty result like end of input.
    if (length > kMaxThumbnailFrameBytes)
        return std::nullopt;
    QByteArray body(static_cast<qsizetype>(length), '\0');
    if (!readExactly(fd, body.data(), length))
        return std::nullopt;
    reader.append(body);
    return reader.next();
}

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the owner is gone; its end of the pipe tells us so on the next read
        done += n;
    }
}

// Messages for the main thread, in arrival order.
class Inbox {
public:
    void push(ThumbnailMessage message) {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        ready_.notify_one();
    }
    ThumbnailMessage pop() {
        std::unique_lock lock(mutex_);
        // The predicate covers both a message pushed before the wait began and a spurious wake-up,
        // so front() is not reached on an empty queue.
        ready_.wait(lock, [this] { return !messages_.empty(); });
        ThumbnailMessage message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ThumbnailMessage> messages_;
};

} // namespace

int runThumbnailWorkerProcess(int input, int output) {
    std::optional<ThumbnailMessage> boot;
    try {
        boot = readMessage(input);
    } catch (const ThumbnailMessageError& error) {
        std::fprintf(stderr, "thumbnail worker: bad start message: %s\n", error.what());
        return 2;
    }
    if (!boot || !boot->is_array() || boot->size() < 3 || (*boot)[0] != "boot")
        return 2;
    const MpvWorkerConfig config = MpvWorkerConfig::fromMap((*boot)[1]);
    // A process id that is not an integer becomes 0 and does not stop the worker.
    const std::int64_t appPid = (*boot)[2].is_number_integer() ? (*boot)[2].get<std::int64_t>() : 0;

    // Starts at -1, so a job with a non-negative id does not count as cancelled before a cancel
    // has arrived.
    std::atomic<std::int64_t> cancelCell{-1};
    Inbox inbox;
    // Detached: the process ends while it may still block in read().
    std::thread([input, &cancelCell, &inbox] {
        for (;;) {
            std::optional<ThumbnailMessage> message;
            try {
                message = readMessage(input);
            } catch (const ThumbnailMessageError& error) {
                std::fprintf(stderr, "thumbnail worker: bad message: %s\n", error.what());
            }
            if (!message) {
                // End of input and an unreadable message both become a shutdown. It queues behind
                // jobs already received, so those are still run first.
                inbox.push(ThumbnailMessage::array({"shutdown"}));
                return;
            }
            if (message->is_array() && message->size() >= 2 && (*message)[0] == "cancel" &&
                (*message)[1].is_number_integer()) {
                // Bypasses the inbox because the main thread may be deep in the very job to be
                // cancelled and would not pop the message until that job had ended.
                cancelCell.store((*message)[1].get<std::int64_t>());
                continue;
            }
            inbox.push(std::move(*message));
        }
    }).detach();

    ThumbnailWorkerLoop loop(config, appPid, cancelCell, [output](const ThumbnailMessage& message) {
        writeAll(output, encodeThumbnailFrame(message));
    });
    writeAll(output, encodeThumbnailFrame(ThumbnailMessage::array({"ready"})));
    while (!loop.finished())
        loop.handle(inbox.pop());
    // _exit() does not flush stdio buffers, so stderr is flushed by hand. It also skips
    // destructors; the engine is already gone, as the shutdown message destroyed it.
    std::fflush(stderr);
    // The reader thread may still sit in read(): leave without unwinding it.
    ::_exit(0);
}

} // namespace kestro
