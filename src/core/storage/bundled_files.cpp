/*
 * Joins the path as text from the running binary's folder, without checking the disk.
 */
#include "core/storage/bundled_files.h"

#include <QCoreApplication>
#include <QDir>

namespace kestro {

QString bundledFilesDirectory() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/kestro"));
}

} // namespace kestro
