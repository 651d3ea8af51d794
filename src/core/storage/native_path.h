#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

namespace kestro {

// A path in the file system's own bytes, as QFile would open it.
inline std::filesystem::path toNativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString fromNativePath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace kestro
