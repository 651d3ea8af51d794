/*
 * Gives QML the app's device checks and haptic feedback by forwarding each call to static helpers.
 * The device methods pack the window's width and height into the one QSizeF those helpers take.
 * Neither class keeps any state here.
 */
#include "presentation/theme/device_view_model.h"

#include <QSizeF>

#include "core/device/cinema_haptics.h"
#include "core/device/device_utils.h"
#include "toolkit/async/spawn.h"

namespace kestro {

bool DeviceUtilsViewModel::isTV(qreal windowWidth, qreal windowHeight) const {
    return DeviceUtils::isTV(QSizeF(windowWidth, windowHeight));
}

bool DeviceUtilsViewModel::isTablet(qreal windowWidth, qreal windowHeight) const {
    return DeviceUtils::isTablet(QSizeF(windowWidth, windowHeight));
}

bool DeviceUtilsViewModel::isPhone(qreal windowWidth, qreal windowHeight) const {
    return DeviceUtils::isPhone(QSizeF(windowWidth, windowHeight));
}

bool DeviceUtilsViewModel::isLargeScreen(qreal windowWidth, qreal windowHeight) const {
    return DeviceUtils::isLargeScreen(QSizeF(windowWidth, windowHeight));
}

void DeviceUtilsViewModel::setDefaultOrientation(qreal windowWidth, qreal windowHeight) const {
    // The method returns void as soon as spawn does, so QML gets no result to wait for; the string
    // names the work for spawn.
    spawn(DeviceUtils::setDefaultOrientation(QSizeF(windowWidth, windowHeight)),
          QStringLiteral("DeviceUtils.setDefaultOrientation"));
}

void CinemaHapticsViewModel::light() const {
    CinemaHaptics::light();
}

void CinemaHapticsViewModel::medium() const {
    CinemaHaptics::medium();
}

void CinemaHapticsViewModel::selection() const {
    CinemaHaptics::selection();
}

} // namespace kestro
