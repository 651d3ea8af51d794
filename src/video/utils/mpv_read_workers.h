#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <mpv/client.h>

#include <QCoroTask>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// What one read answers: the property's text, the decoder names, or nothing.
using MpvReadResult = std::variant<std::monostate, QString, QStringList>;

enum class MpvReadKind { string, decoders };

// One read of one core: a property as text ("string", with its name) or the decoder names.
struct MpvReadRequest {
    MpvReadKind kind = MpvReadKind::string;
    qint64 handle = 0;
    QString name;
};

// The decoder names of a "decoder-list" node, in list order: each map element gives the string
// of its first "codec" or "driver" key. Anything but an array gives the empty list.
QStringList decoderNamesOfNode(const mpv_node& node);

// Moves libmpv's blocking reads off the UI loop into a read worker thread, one request at a
// time from a first-in first-out queue, so the UI loop only waits with a deadline. A worker that
// stays silent for 5 s is abandoned (retired) and the next request goes to a fresh one; at most
// one abandoned worker is kept, and while it owes its answer a second stuck worker stays
// current. A thread cannot be killed: an abandoned worker ends once libmpv answers. Each worker
// takes a weak client of the core from the core's CoreClients, whose shutdown waits until the
// worker is no longer calling into that core, so no call reaches a destroyed core. Lives and is
// used on the UI thread.
class MpvReadWorkers : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTextDeadline{1500};
    static constexpr std::chrono::milliseconds kDecoderDeadline{3000};
    static constexpr std::chrono::milliseconds kAbandonAfter{5000};
    static constexpr const char* kWorkerName = "velune_video mpv reads";

    // The recorded libmpv path, or nothing when the binding cannot find one.
    using LibraryPathLookup = std::function<std::optional<QString>()>;

    struct Options {
        CancellableTimerStarter timers; // deadlines and watchdogs; default: QTimer
        LibraryPathLookup libraryPath;  // default: the binding's path, searched for once more
    };

    // The process's workers, made on first use.
    static MpvReadWorkers& instance();

    explicit MpvReadWorkers(Options options = {}, QObject* parent = nullptr);
    // Later answers of running workers go nowhere; each thread ends after its current call.
    ~MpvReadWorkers() override;

    // The read, answered within `deadline` (nothing on time-out, failure or unknown library).
    QCoro::Task<MpvReadResult> ask(MpvReadRequest request, std::chrono::milliseconds deadline);

    // Workers started so far, and whether one is abandoned and still owes its answer.
    int workersStarted() const { return workersStarted_; }
    bool hasCurrent() const { return current_ != nullptr; }
    bool hasRetired() const { return retired_ != nullptr; }

    struct Thread;
    struct Helper;
    struct Mailbox;

private:
    struct Pending {
        MpvReadRequest request;
        SharedFuture<MpvReadResult>::Promise promise;
    };

    void pump();
    std::shared_ptr<Helper> createHelper();
    void dispose(const std::shared_ptr<Helper>& helper);
    void stuck(const std::shared_ptr<Helper>& helper);
    void onReady(const std::shared_ptr<Helper>& helper);
    void onAnswer(const std::shared_ptr<Helper>& helper, std::int64_t id, MpvReadResult result);

    Options options_;
    // Shared with the threads, which may outlive this object.
    std::shared_ptr<Mailbox> mailbox_;
    std::deque<std::shared_ptr<Pending>> queue_;
    std::shared_ptr<Helper> current_;
    std::shared_ptr<Helper> retired_;
    int workersStarted_ = 0;
};

} // namespace kestro
