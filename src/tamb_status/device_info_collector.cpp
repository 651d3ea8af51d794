#include "tamb_status/device_info_collector.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>

namespace kestro {

DeviceInfoCollector::DeviceInfoCollector(PreferencesStore& preferences, DeviceBinding binding,
                                         QString dmiFolder)
    : ids_(preferences, std::move(binding)), dmiFolder_(std::move(dmiFolder)) {}

QString DeviceInfoCollector::dmiValue(const char* name) const {
    QFile file(QDir(dmiFolder_).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QString value = QString::fromUtf8(file.read(256)).trimmed();
    return value.isEmpty() ? QStringLiteral("unknown") : value;
}

QCoro::Task<DeviceInfoModel> DeviceInfoCollector::collectDeviceInfo() {
    if (!cached_) {
        DeviceInfoModel model;
        model.deviceId = co_await ids_.getDeviceId();
        model.platform = QStringLiteral("linux");
        model.osVersion = QSysInfo::prettyProductName();
        model.appVersion = QStringLiteral(KESTRO_VERSION);
        model.deviceModel = dmiValue("product_name");
        model.deviceBrand = dmiValue("sys_vendor");
        model.locale = QLocale::system().name();
        model.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        cached_ = model;
    }
    // Copied first: returning the member itself would move it out of the cache.
    DeviceInfoModel model = *cached_;
    co_return model;
}

} // namespace kestro
