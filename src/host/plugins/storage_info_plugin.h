#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

class PluginRegistrar;
class MethodResult;
struct MethodCall;

// The two capacities a volume can report, in bytes; either may be unknown.
struct VolumeCapacities {
    std::optional<qint64> opportunistic;
    std::optional<qint64> available;

    bool operator==(const VolumeCapacities&) const = default;
};

// The volume query failed; the message is the system's text for the failure.
class VolumeSpaceError : public KestroError {
public:
    using KestroError::KestroError;
};

namespace VolumeSpace {
// Asks the system for the capacities of the volume that holds the path; throws
// VolumeSpaceError. On Linux statvfs gives one figure, f_bavail * f_frsize, the bytes an
// unprivileged process may still use, reported as the plain available capacity.
using Query = std::function<VolumeCapacities(const QString& path)>;
VolumeCapacities statvfsQuery(const QString& path);

// The opportunistic capacity when it is above 0, else the plain one whatever its value;
// throws VolumeSpaceError when the volume reports neither.
qint64 availableBytes(const QString& path, const Query& query = statvfsQuery);
} // namespace VolumeSpace

// Native side of "com.kestro.app/storage": free bytes on the volume that holds a path.
class StorageInfoPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.kestro.app/storage";

    static void registerWith(PluginRegistrar& registrar);
    static void registerWith(PluginRegistrar& registrar, VolumeSpace::Query query);

    explicit StorageInfoPlugin(VolumeSpace::Query query = VolumeSpace::statvfsQuery);

    void handle(const MethodCall& call, MethodResult result);

private:
    VolumeSpace::Query query_;
};

} // namespace kestro
