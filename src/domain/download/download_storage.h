#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

// Where downloads live on disk and the few file operations the engine needs. The root is the
// documents folder's "Downloads", found at first use and kept. Every path this class builds
// lies below the root: names from outside (server paths, titles) are made single segments first.
class DownloadStorage {
public:
    // The downloads root, created when missing.
    QCoro::Task<QString> getDownloadDirectory();

    // One safe path segment: the characters no file system takes become "_", runs of
    // whitespace one space, ends trimmed; ".", ".." and an empty result become "_".
    static QString sanitizeFileName(const QString& name);

    // The absolute final path of a new download laid out by source kind, series and season.
    // Throws DownloadPathError when the result would not lie below the root.
    QCoro::Task<QString> buildLocalPath(QString sourceType, QString sourceName, QString sourcePath,
                                        QString title, std::optional<QString> seriesName,
                                        std::optional<qint64> seasonNumber,
                                        std::optional<qint64> totalSeasons);

    // path + ".download": the partial file, whose length is where a transfer resumes.
    static QString getTempPath(const QString& path);
    // Creates the folder that holds `path` with its parents; throws DownloadPathError on failure.
    static void ensureDirectoryExists(const QString& path);
    // Moves the partial file over `path` (replacing any file there); false without one.
    static bool finalizeTempFile(const QString& path);
    static bool fileExists(const QString& path);
    // Deletes the file and its partial file; what lies beside them stays.
    static bool deleteFile(const QString& path);
    // Deletes the root with everything below it and creates it again empty.
    QCoro::Task<> clearAllDownloads();
    // The stored path while its file or partial file exists; otherwise the same place below
    // the current root (after the last "/Downloads/"), its folder created. A path without the
    // marker, or one whose rebuilt form would leave the root, comes back unchanged.
    QCoro::Task<QString> validateAndRebuildPath(QString storedPath);

    // Whether `path`, made absolute and clean, lies strictly below `root`.
    static bool liesBelow(const QString& path, const QString& root);

private:
    std::optional<QString> root_;
};

// stem + "." + language + "." + streamIndex + "." + extension.
QString subtitleSidecarFileName(const QString& stem, const QString& language, int streamIndex,
                                const QString& extension);

} // namespace kestro
