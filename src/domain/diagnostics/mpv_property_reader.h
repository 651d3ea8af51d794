#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// Property values read as text, by name.
using MpvPropertyTexts = QMap<QString, QString>;
// Property writes in order: (name, value).
using MpvPropertyWrites = std::vector<std::pair<QString, QString>>;

// What the reader's worker calls for each property, on the worker's thread. The libmpv one
// works on a client of its own; tests substitute others.
class MpvPropertyEngine {
public:
    virtual ~MpvPropertyEngine() = default;
    // The property as text; nothing when libmpv has no text for it.
    virtual std::optional<QString> read(const QString& name) = 0;
    virtual void write(const QString& name, const QString& value) = 0;
    // The worker's last call: releases what the engine holds (its libmpv client).
    virtual void close() = 0;
};

// Moves libmpv property reads and writes off the UI loop: a worker thread on a client of its
// own reads or writes a list of properties as text, while the UI side keeps at most one request
// in flight and bounds each by a time-out. A reader started with poisoning refuses every request
// after its first time-out, so a stalled engine call never piles up more requests. Its client
// comes from the core's CoreClients, which stops the worker before the core goes. Used on the
// UI thread only.
class MpvPropertyReader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWriteTimeout{1200};

    // Starts a worker on the core whose handle address this is. VeluneNotInitializedError when
    // the binding has not found libmpv. A core that is unknown or shutting down gives a worker
    // without an engine, which answers every request with an empty map. The requests' time-outs
    // run on `timers` (empty: QTimer).
    static std::unique_ptr<MpvPropertyReader> start(qint64 handle, bool poisonOnTimeout = true,
                                                    CancellableTimerStarter timers = {});
    // A worker over the given engine (null: none).
    static std::unique_ptr<MpvPropertyReader> startWith(std::unique_ptr<MpvPropertyEngine> engine,
                                                        bool poisonOnTimeout,
                                                        CancellableTimerStarter timers = {});

    // Disposes.
    ~MpvPropertyReader() override;

    // Each name read as text; a property that cannot be read gives the empty text. Nothing on
    // time-out, while another request is in flight, once disposed and once poisoned.
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds timeout);
    // Writes in order (libmpv's results are not examined). True when the worker answered within
    // kWriteTimeout or there was nothing to write; false when refused as read() is, or timed out.
    QCoro::Task<bool> writeAll(MpvPropertyWrites writes);
    // Stops the worker without waiting for it (a call in progress ends on its own client) and
    // answers a request in flight with nothing. Only the first call acts.
    QCoro::Task<> dispose();

    bool isPoisoned() const { return poisoned_; }
    bool isDisposed() const { return disposed_; }
    // Replies that arrived after their request had timed out.
    int strayReplies() const { return strayReplies_; }

    struct Worker;

private:
    MpvPropertyReader(std::shared_ptr<Worker> worker, bool poisonOnTimeout,
                      CancellableTimerStarter timers);
    static std::unique_ptr<MpvPropertyReader> startWorker(std::shared_ptr<Worker> worker,
                                                          bool poisonOnTimeout,
                                                          CancellableTimerStarter timers);
    QCoro::Task<std::optional<MpvPropertyTexts>> request(MpvPropertyWrites writes,
                                                         QStringList names, bool isWrite,
                                                         std::chrono::milliseconds timeout);
    void onReply(qint64 id, MpvPropertyTexts values);
    // Marks the reader disposed, stops the worker and answers a request in flight with nothing.
    void stop();

    std::shared_ptr<Worker> worker_;
    bool poisonOnTimeout_;
    CancellableTimerStarter timers_;
    qint64 nextRequestId_ = 0;
    std::optional<qint64> pendingId_;
    std::optional<SharedFuture<std::optional<MpvPropertyTexts>>::Promise> pending_;
    bool poisoned_ = false;
    bool disposed_ = false;
    int strayReplies_ = 0;
};

} // namespace kestro
