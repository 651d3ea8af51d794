/*
 * Prints an audio device and hashes it by name alone, since equal devices may differ in
 * description.
 */
#include "player/models/audio_device.h"

#include <QHashFunctions>

namespace kestro::velune {

QString AudioDevice::toString() const {
    return QStringLiteral("AudioDevice(%1, %2)").arg(name, description);
}

size_t qHash(const AudioDevice& device, size_t seed) {
    return ::qHash(device.name, seed);
}

} // namespace kestro::velune
