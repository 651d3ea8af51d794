#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "data/models/media_source.h"
#include "domain/sources/file_system_adapter_base.h"

namespace kestro {

// The adapter of a local folder source. Every path it is given or hands out is a user path
// ("/" for the root, "/Movies/Film.mkv" below it) and stays inside the root: ".." and symbolic
// links that lead out of it are refused when opening and left out when listing. File-system
// work runs off the UI thread.
class LocalAdapter final : public FileSystemAdapterBase {
public:
    // Stores a renewed bookmark in the source; the source manager then replaces this adapter.
    using BookmarkRenewal = std::function<QCoro::Task<>(QString newBookmarkData)>;

    // Reads the source's LocalConfig; touches no file.
    LocalAdapter(MediaSource source, BookmarkRenewal renewal);

    QCoro::Task<ConnectionResult> testConnection() override;
    // The file URL of the entry, each path segment percent-encoded.
    QCoro::Task<QString> getPlaybackUrl(QString path) override;
    // Ends the bookmark access when it was started.
    QCoro::Task<> dispose() override;

    QString basenameOf(const QString& path) const override;

    // The root folder, normalised: no repeated or trailing separators, "." and ".." resolved.
    const QString& root() const { return root_; }
    const MediaSource& source() const { return source_; }

protected:
    QString sourceId() const override { return source_.id; }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString path) override;

private:
    // Starts access through the bookmark once; never raises.
    QCoro::Task<> ensureAccess();

    MediaSource source_;
    QString root_;
    std::optional<QString> bookmark_;
    bool accessing_ = false;
    BookmarkRenewal renewal_;
};

} // namespace kestro
