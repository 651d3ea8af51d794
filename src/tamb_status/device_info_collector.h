#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "tamb_status/device_id_store.h"
#include "tamb_status/tamb_records.h"

namespace kestro {

// Describes this device once per process for the heartbeats: the telemetry device id, the
// system's pretty name, the app's version, the DMI product name and vendor ("unknown" when
// unreadable), the system locale and time zone.
class DeviceInfoCollector {
public:
    static constexpr const char* kDmiFolder = "/sys/class/dmi/id";

    DeviceInfoCollector(PreferencesStore& preferences, DeviceBinding binding,
                        QString dmiFolder = QString::fromLatin1(kDmiFolder));

    QCoro::Task<DeviceInfoModel> collectDeviceInfo();
    QCoro::Task<QString> getDeviceId() { return ids_.getDeviceId(); }
    const std::optional<QString>& cachedDeviceId() const { return ids_.cachedDeviceId(); }

private:
    QString dmiValue(const char* name) const;

    DeviceIdStore ids_;
    QString dmiFolder_;
    std::optional<DeviceInfoModel> cached_;
};

} // namespace kestro
