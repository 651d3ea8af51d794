#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

class BinaryMessenger;

// The device service's channel. Nothing on this platform handles it, so every call fails with
// MissingPluginException; the app side is what a native device service would talk to.
inline const QString kDeviceChannelName = QStringLiteral("com.kestro.app/device");

// The device service answered with a value of another type than the call expects.
class DeviceReplyError : public KestroError {
public:
    using KestroError::KestroError;
};

// The state map's fields. Absent and null keys give the fallback; a value of another type
// throws DeviceReplyError (a text "true" is no bool, a 1 is no bool either).
bool deviceStateBool(const std::optional<QVariantMap>& state, const QString& key, bool fallback);
QString deviceStateText(const std::optional<QVariantMap>& state, const QString& key,
                        const QString& fallback = {});
qint64 deviceStateInt(const std::optional<QVariantMap>& state, const QString& key, qint64 fallback);

// A surface the device service granted; a wid of 0 is a refusal.
struct VideoPlaneGrant {
    qint64 wid = 0;
    qint64 gen = 0;

    bool operator==(const VideoPlaneGrant&) const = default;
};

// The app's calls on the device channel. Each throws what the channel throws
// (MissingPluginException, PlatformException) or DeviceReplyError.
class DeviceChannel {
public:
    // None is the process messenger.
    explicit DeviceChannel(BinaryMessenger* messenger = nullptr) : messenger_(messenger) {}

    // The video plane's state map; none when the service answered null.
    QCoro::Task<std::optional<QVariantMap>> getVideoPlaneState() const;
    // The surface for a video of this size in pixels; a missing "wid" or "gen" reads as 0.
    QCoro::Task<VideoPlaneGrant> videoPlaneAttach(int width, int height) const;
    // Places the surface, in physical pixels; the reply carries nothing.
    QCoro::Task<> videoPlaneSetRect(int left, int top, int width, int height) const;
    // Whether the service recorded the revert itself.
    QCoro::Task<bool> videoPlaneAutoRevert(QString reason) const;

private:
    QCoro::Task<QVariant> call(QString method, QVariant arguments) const;

    BinaryMessenger* messenger_;
};

} // namespace kestro
