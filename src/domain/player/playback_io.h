#pragma once

#include <QCoroTask>
#include <functional>

namespace kestro {

// The player page's device IO. On the desktop the volume is the session's and the screen's
// brightness stays the system's.
class PlaybackIO {
public:
    // The session's volume, 0.0 .. 1.0.
    using VolumeReader = std::function<double()>;
    // Sets the session's volume.
    using VolumeWriter = std::function<QCoro::Task<>(double volume)>;

    // The variant of this platform.
    static PlaybackIO platform(VolumeReader readVolume, VolumeWriter writeVolume);

    // Nothing to prepare on the desktop.
    void initialize() {}
    double getInitialBrightness() const { return 1.0; }
    double volume() const { return readVolume_(); }
    // Hands the volume, clamped to 0.0 .. 1.0, to the writer.
    QCoro::Task<> setVolume(double volume);
    // The desktop leaves the brightness to the system: nothing is set, nothing to restore.
    void setBrightness(double /*brightness*/) {}
    void resetBrightness() {}

private:
    PlaybackIO(VolumeReader readVolume, VolumeWriter writeVolume);

    VolumeReader readVolume_;
    VolumeWriter writeVolume_;
};

} // namespace kestro
