/*
 * Runs one endlessly looping animation, copies its values into the property, and counts the
 * holders to start it with the first and stop it with the last.
 */
#include "presentation/widgets/media/shimmer_sweep.h"

namespace kestro {

ShimmerSweep::ShimmerSweep(QObject* parent) : QObject(parent) {
    animation_.setStartValue(-1.0);
    animation_.setEndValue(2.0);
    animation_.setDuration(periodMs);
    animation_.setEasingCurve(QEasingCurve::InOutSine);
    animation_.setLoopCount(-1);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        value_ = value.toReal();
        emit valueChanged();
    });
}

void ShimmerSweep::hold() {
    if (holders_++ == 0)
        animation_.start();
}

void ShimmerSweep::release() {
    // A release without a hold leaves the count at zero, so that the next hold still starts the
    // animation.
    if (holders_ > 0 && --holders_ == 0)
        animation_.stop();
}

} // namespace kestro
