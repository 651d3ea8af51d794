/*
 * Keeps what is known about the device in one process-wide DeviceFacts and answers questions from
 * it. initialize fills in the TV flag and performance record, and getDeviceType settles the device
 * type on its first call. Orientation defaults follow from that type, and setting them only stores
 * the list for preferredOrientations to return.
 */
#include "core/device/device_utils.h"

#include <algorithm>

namespace kestro {

namespace {

DeviceFacts& facts() {
    return DeviceFacts::instance();
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString DevicePerformanceInfo::toString() const {
    return QStringLiteral("DevicePerformanceInfo(RAM: %1MB, isLowRam: %2, MPC: %3, SDK: %4, "
                          "isHighPerf: %5)")
        .arg(QString::number(ramMb), boolText(isLowRam), QString::number(mediaPerformanceClass),
             QString::number(sdkLevel), boolText(isHighPerformance));
}

QCoro::Task<void> DeviceUtils::initialize() {
    // A desktop is never a TV, and its performance class is not measured.
    facts().isTV = false;
    facts().performance = DevicePerformanceInfo{4096, false, 0, 0, true};
    co_return;
}

const std::optional<DevicePerformanceInfo>& DeviceUtils::performanceInfo() {
    return facts().performance;
}

// The first view size decides for the rest of the process, so later resizing changes nothing. The
// TV flag is also read only at that moment, so it must be set before.
DeviceType DeviceUtils::getDeviceType(QSizeF viewSize) {
    auto& f = facts();
    if (!f.deviceType) {
        if (f.isTV) {
            f.deviceType = DeviceType::tv;
        } else {
            const double shortest = std::min(viewSize.width(), viewSize.height());
            // The shorter side counts, whichever way the window is turned: 800 by 600 gives 600
            // and a tablet, 1280 by 599 gives 599 and a phone.
            f.deviceType = shortest >= 600 ? DeviceType::tablet : DeviceType::phone;
        }
    }
    return *f.deviceType;
}

QList<DeviceOrientation> DeviceUtils::getDefaultOrientations(QSizeF viewSize) {
    if (isLargeScreen(viewSize)) {
        return {DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight};
    }
    return {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown};
}

QCoro::Task<void> DeviceUtils::setDefaultOrientation(QSizeF viewSize) {
    co_await setPreferredOrientations(getDefaultOrientations(viewSize));
}

QCoro::Task<QVariantMap> DeviceUtils::getDisplayInfo() {
    co_return QVariantMap{};
}

QCoro::Task<void> DeviceUtils::setImeEditorProxy() {
    co_return;
}

DeviceFacts& DeviceFacts::instance() {
    static DeviceFacts known;
    return known;
}

QCoro::Task<void> setPreferredOrientations(QList<DeviceOrientation> orientations) {
    facts().preferred = std::move(orientations);
    co_return;
}

QList<DeviceOrientation> preferredOrientations() {
    return facts().preferred;
}

} // namespace kestro
