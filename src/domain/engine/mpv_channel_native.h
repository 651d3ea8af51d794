#pragma once

#include <QPointer>

#include "domain/engine/mpv_channel.h"

namespace kestro {

// The channel's backend when no weak client can be had: the native player's own synchronous
// calls on the UI loop. Requests answer 0 at once and reply through the channel afterwards,
// 0 on success and kMpvReplyFallbackFailed on any failure; reads take each name in turn (a
// failing one gives the empty text) and do not apply the time-out.
class MpvSyncFallbackBackend final : public MpvObservingBackend {
public:
    MpvSyncFallbackBackend(velune::NativePlayer& player, MpvChannel& channel)
        : player_(player), channel_(&channel) {}

    int setAsync(quint64 replyId, const QString& name, const QString& value) override;
    int commandAsync(quint64 replyId, const QStringList& args) override;
    int observe(quint64 observeId, const QString& name) override;
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds timeout) override;

private:
    velune::NativePlayer& player_;
    QPointer<MpvChannel> channel_;
};

} // namespace kestro
