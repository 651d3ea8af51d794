#pragma once

#include <QString>

namespace kestro::velune {

// An audio output libmpv offers. Devices are the same when their names are.
struct AudioDevice {
    QString name = QStringLiteral("auto");
    QString description;

    bool operator==(const AudioDevice& other) const { return name == other.name; }
    // "AudioDevice(name, description)".
    QString toString() const;
};

size_t qHash(const AudioDevice& device, size_t seed = 0);

} // namespace kestro::velune
