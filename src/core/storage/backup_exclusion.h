#pragma once

#include <QString>

namespace kestro {

// Keeps a path out of device backups. Linux has no such facility: nothing is ever excluded.
class BackupExclusion {
public:
    static bool isSupported();
    // Whether the path was excluded from device backups.
    static bool exclude(const QString& path);
};

} // namespace kestro
