#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

// Asks the host's storage plug-in for the free space of the volume holding a directory.
class FreeDiskSpace {
public:
    static constexpr const char* channelName = "com.kestro.app/storage";

    // Free bytes, or nothing when the host cannot tell. Never throws.
    static QCoro::Task<std::optional<qint64>> availableBytes(const QString& directory);
};

} // namespace kestro
