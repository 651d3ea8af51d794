/*
 * Answers no to both questions without looking at the path.
 */
#include "core/storage/backup_exclusion.h"

namespace kestro {

bool BackupExclusion::isSupported() {
    return false;
}

bool BackupExclusion::exclude(const QString&) {
    return false;
}

} // namespace kestro
