#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// Reads the machine's hardware identifier; none when it cannot be read.
class DeviceBinding {
public:
    using Read = std::function<std::optional<QString>()>;

    explicit DeviceBinding(Read read) : read_(std::move(read)) {}
    // This machine's id (/etc/machine-id through QSysInfo::machineUniqueId).
    static DeviceBinding forPlatform();

    // None when the read throws or gives an empty text.
    std::optional<QString> read() const;

private:
    Read read_;
};

// The lower-case hexadecimal SHA-256 of a fixed label and the hardware identifier.
QString bindingDigest(const QString& hardwareId);

// The telemetry device id: a version-4 UUID made once per installation and kept in the
// preferences beside the digest of the machine it was made on. On another machine the id is
// made anew and the reset keys (the offline queue) are removed, so reports never go on under
// another machine's identity. Concurrent first requests share one resolution.
class DeviceIdStore {
public:
    static constexpr const char* kDeviceIdKey = "tamb_status_device_id";
    static constexpr const char* kBindingKey = "tamb_status_device_binding";
    static constexpr const char* kOfflineQueueKey = "tamb_status_offline_queue";

    DeviceIdStore(PreferencesStore& preferences, DeviceBinding binding,
                  std::function<QString()> generateId = {});
    DeviceIdStore(const DeviceIdStore&) = delete;
    DeviceIdStore& operator=(const DeviceIdStore&) = delete;

    QCoro::Task<QString> getDeviceId();
    const std::optional<QString>& cachedDeviceId() const { return cached_; }

private:
    QCoro::Task<QString> resolve();

    PreferencesStore& preferences_;
    DeviceBinding binding_;
    QStringList resetKeys_{QString::fromLatin1(kOfflineQueueKey)};
    std::function<QString()> generateId_;
    std::optional<QString> cached_;
    std::optional<SharedFuture<QString>> inFlight_;
};

} // namespace kestro
