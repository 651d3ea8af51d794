#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "domain/engine/mpv_channel.h"

namespace kestro {

// The reply pump's limit on glyph reports: a log line is looked at only when its prefix starts
// with "sub" and no report went out in the last second; a line that reports no glyph leaves the
// window as it was.
class MpvGlyphReportGate {
public:
    static constexpr std::chrono::microseconds kWindow{1'000'000};

    // The failure to report for this log message at monotonic time `now`, or nothing.
    std::optional<LibassGlyphFailure> admit(const QString& prefix, const QString& text,
                                            std::chrono::microseconds now);

private:
    std::optional<std::chrono::microseconds> windowStart_;
};

// The channel's backend on a weak libmpv client "kestro" of the player's core. Writes, commands
// and observations go out on it with libmpv's asynchronous calls from the UI loop; a reply-pump
// thread is the only one waiting on its events and posts replies, changes, file events and glyph
// reports to the channel. The core's CoreClients stops the pump before the core goes: the pump
// destroys the client itself and the channel closes. Reads go through a property reader started
// at the first read.
class MpvWeakClientBackend final : public MpvObservingBackend {
public:
    // The pump's own observation of "sid"; channel observe ids count up from 1, far below it.
    static constexpr quint64 kSidObserveId = 2147442384;
    static constexpr double kWaitSeconds = 1.0;

    // Sets up the weak client and starts the pump posting to `channel`. Throws
    // VeluneNotInitializedError before libmpv was found, KestroError when the core has no
    // client owner (unknown or shutting down), libmpv gives no client or the pump cannot start.
    static std::unique_ptr<MpvWeakClientBackend> start(qint64 handle, MpvChannel& channel);

    // Stops posting to the channel and tells the pump to end, without waiting for it.
    ~MpvWeakClientBackend() override;

    int setAsync(quint64 replyId, const QString& name, const QString& value) override;
    int commandAsync(quint64 replyId, const QStringList& args) override;
    int observe(quint64 observeId, const QString& name) override;
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds timeout) override;

    struct Pump;

private:
    MpvWeakClientBackend(qint64 handle, std::shared_ptr<Pump> pump)
        : handle_(handle), pump_(std::move(pump)) {}

    qint64 handle_;
    std::shared_ptr<Pump> pump_;
    std::unique_ptr<MpvPropertyReader> reader_;
    bool readerFailed_ = false;
};

} // namespace kestro
