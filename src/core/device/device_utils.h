#pragma once

#include <QCoroTask>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kestro {

enum class DeviceType { phone, tablet, tv };

enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

struct DevicePerformanceInfo {
    int ramMb = 0;
    bool isLowRam = false;
    int mediaPerformanceClass = 0; // 0 when unknown
    int sdkLevel = 0;              // 0 when not applicable
    bool isHighPerformance = false;

    bool operator==(const DevicePerformanceInfo&) const = default;
    QString toString() const;
};

// What the app has learnt about its device: the TV flag, the performance record, the decided
// device type and the orientations asked for last. Tests start from fresh facts with
// ScopedInstance<DeviceFacts>.
struct DeviceFacts {
    bool isTV = false;
    std::optional<DevicePerformanceInfo> performance;
    std::optional<DeviceType> deviceType;
    QList<DeviceOrientation> preferred;

    static DeviceFacts& instance();
};

// What kind of device the app runs on. Views pass their window's logical size where the
// answer depends on the view; the device type is fixed by the first such question.
class DeviceUtils {
public:
    // Sets the TV flag and the performance record once; start-up awaits it before the
    // first view is built.
    static QCoro::Task<void> initialize();

    static const std::optional<DevicePerformanceInfo>& performanceInfo();

    static DeviceType getDeviceType(QSizeF viewSize);
    static bool isTV(QSizeF viewSize) { return getDeviceType(viewSize) == DeviceType::tv; }
    static bool isTablet(QSizeF viewSize) { return getDeviceType(viewSize) == DeviceType::tablet; }
    static bool isPhone(QSizeF viewSize) { return getDeviceType(viewSize) == DeviceType::phone; }
    static bool isLargeScreen(QSizeF viewSize) { return !isPhone(viewSize); }

    static QList<DeviceOrientation> getDefaultOrientations(QSizeF viewSize);
    static QCoro::Task<void> setDefaultOrientation(QSizeF viewSize);

    // Display facts for diagnostics. This platform reports none.
    static QCoro::Task<QVariantMap> getDisplayInfo();

    // The text-input proxy of TV text fields; this platform has none.
    static QCoro::Task<void> setImeEditorProxy();
};

// The orientations the app asked for last. Desktop windows do not rotate, so the request is
// only recorded.
QCoro::Task<void> setPreferredOrientations(QList<DeviceOrientation> orientations);
QList<DeviceOrientation> preferredOrientations();

} // namespace kestro
