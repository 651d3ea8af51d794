#include "domain/download/download_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "core/logging/debug_console.h"
#include "core/storage/app_storage.h"
#include "data/models/source_type.h"
#include "domain/download/download_failure.h"

namespace kestro {

namespace {

QStringList pathSegments(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QStringList sanitizedSegments(const QStringList& segments) {
    QStringList safe;
    safe.reserve(segments.size());
    for (const QString& segment : segments)
        safe.append(DownloadStorage::sanitizeFileName(segment));
    return safe;
}

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QCoro::Task<QString> DownloadStorage::getDownloadDirectory() {
    if (!root_) {
        const QString documents = co_await AppStorage::userDocumentsDirectory();
        root_ = QDir::cleanPath(documents + QStringLiteral("/Downloads"));
    }
    const QString root = *root_;
    if (!QDir().mkpath(root))
        throw DownloadPathError(QStringLiteral("could not create the downloads folder"));
    co_return root;
}

QString DownloadStorage::sanitizeFileName(const QString& name) {
    static const QRegularExpression forbidden(QStringLiteral(R"([<>:"/\\|?*])"));
    static const QRegularExpression whitespace(QStringLiteral(R"(\s+)"));
    QString safe = name;
    safe.replace(forbidden, QStringLiteral("_"));
    safe.replace(whitespace, QStringLiteral(" "));
    safe = safe.trimmed();
    // A name that would step up or stay in place is no segment of its own.
    if (safe.isEmpty() || safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        return QStringLiteral("_");
    return safe;
}

QCoro::Task<QString> DownloadStorage::buildLocalPath(QString sourceType, QString sourceName,
                                                     QString sourcePath, QString title,
                                                     std::optional<QString> seriesName,
                                                     std::optional<qint64> seasonNumber,
                                                     std::optional<qint64> totalSeasons) {
    const QString root = co_await getDownloadDirectory();
    const std::optional<SourceType> type = sourceTypeFromName(sourceType);
    const QStringList segments = pathSegments(sourcePath);
    QStringList below;
    if (type == SourceType::smb) {
        below = sanitizedSegments(segments.size() > 1 ? segments.mid(1) : segments);
    } else if (type && sourceTypeCategory(*type) == SourceCategory::mediaServer) {
        below << sourceTypeLabel(*type) << sanitizeFileName(sourceName);
        const QString safeTitle = title.isEmpty() ? QString() : sanitizeFileName(title);
        if (!seriesName || seriesName->isEmpty()) {
            if (!title.isEmpty()) {
                const QString last = segments.isEmpty() ? QString() : segments.last();
                const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
                const QString extension =
                    dot >= 0 ? QStringLiteral(".") + sanitizeFileName(last.mid(dot + 1))
                             : QStringLiteral(".mp4");
                below << safeTitle << safeTitle + extension;
            } else {
                below << sanitizedSegments(segments);
            }
        } else {
            below << sanitizeFileName(*seriesName);
            const bool oneSeason = totalSeasons && *totalSeasons <= 1;
            if (seasonNumber && !oneSeason)
                below << QStringLiteral("Season %1").arg(*seasonNumber);
            below << (!title.isEmpty() ? safeTitle + QStringLiteral(".mp4")
                                       : sanitizeFileName(segments.isEmpty() ? QString()
                                                                             : segments.last()));
        }
    } else {
        below << QStringLiteral("Other") << sanitizeFileName(sourceName)
              << sanitizedSegments(segments);
    }
    if (below.isEmpty())
        below << sanitizeFileName(title);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + below.join(QLatin1Char('/')));
    if (!liesBelow(path, root))
        throw DownloadPathError(QStringLiteral("the download's path leaves the downloads folder"));
    co_return path;
}

QString DownloadStorage::getTempPath(const QString& path) {
    return path + QStringLiteral(".download");
}

void DownloadStorage::ensureDirectoryExists(const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DownloadPathError(QStringLiteral("could not create the download's folder"));
}

bool DownloadStorage::finalizeTempFile(const QString& path) {
    const QString temp = getTempPath(path);
    if (!QFileInfo::exists(temp))
        return false;
    // QFile::rename refuses to replace an existing file; a stale copy must give way.
    std::error_code error;
    std::filesystem::rename(nativePath(temp), nativePath(path), error);
    if (error) {
        debugConsole(QStringLiteral("[DownloadStorage] Error finalizing temp file: ") +
                     QString::fromStdString(error.message()));
        return false;
    }
    return true;
}

bool DownloadStorage::fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool DownloadStorage::deleteFile(const QString& path) {
    for (const QString& file : {path, getTempPath(path)}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            debugConsole(QStringLiteral("[DownloadStorage] Error deleting file: ") + file);
            return false;
        }
    }
    return true;
}

QCoro::Task<> DownloadStorage::clearAllDownloads() {
    const QString root = co_await getDownloadDirectory();
    QDir folder(root);
    if (!folder.removeRecursively() || !QDir().mkpath(root))
        debugConsole(QStringLiteral("[DownloadStorage] Error clearing downloads: ") + root);
}

QCoro::Task<QString> DownloadStorage::validateAndRebuildPath(QString storedPath) {
    if (QFileInfo::exists(storedPath) || QFileInfo::exists(getTempPath(storedPath)))
        co_return storedPath;
    static const QString marker = QStringLiteral("/Downloads/");
    const qsizetype at = storedPath.lastIndexOf(marker);
    if (at < 0) {
        debugConsole(
            QStringLiteral("[DownloadStorage] Cannot rebuild path - no Downloads marker: ") +
            storedPath);
        co_return storedPath;
    }
    const QString root = co_await getDownloadDirectory();
    const QString rebuilt =
        QDir::cleanPath(root + QLatin1Char('/') + storedPath.mid(at + marker.size()));
    if (!liesBelow(rebuilt, root)) {
        debugConsole(QStringLiteral("[DownloadStorage] Rebuilt path leaves the downloads folder: ") +
                     storedPath);
        co_return storedPath;
    }
    ensureDirectoryExists(rebuilt);
    co_return rebuilt;
}

bool DownloadStorage::liesBelow(const QString& path, const QString& root) {
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return cleanPath.startsWith(cleanRoot + QLatin1Char('/')) && cleanPath.size() > cleanRoot.size() + 1;
}

QString subtitleSidecarFileName(const QString& stem, const QString& language, int streamIndex,
                                const QString& extension) {
    return stem + QLatin1Char('.') + language + QLatin1Char('.') + QString::number(streamIndex) +
           QLatin1Char('.') + extension;
}

} // namespace kestro
