#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace kestro {

class PluginRegistrar;
class MethodResult;
struct MethodCall;

struct BookmarkCreation {
    std::optional<QByteArray> data;
    QString errorDescription; // set when data is absent
};

struct BookmarkResolution {
    std::optional<QString> path; // the folder the bookmark leads to now
    bool isStale = false;        // the bookmark still resolves but should be made afresh
    QString errorDescription;    // set when path is absent
};

// What the plug-in needs of the system's bookmark service. Linux has no security-scoped
// bookmarks, so the default implementation is `PathBookmarks`; tests supply their own.
class BookmarkPlatform {
public:
    virtual ~BookmarkPlatform();
    virtual BookmarkCreation createBookmark(const QString& directoryPath) = 0;
    virtual BookmarkResolution resolveBookmark(const QByteArray& data) = 0;
    virtual bool startAccessing(const QString& directoryPath) = 0;
    virtual void stopAccessing(const QString& directoryPath) = 0;
};

// Bookmarks that carry the folder's absolute path and its identity on disk.
//
// Bookmark data, version 1 (all integers big-endian):
//   bytes 0..3   "KSBM"
//   byte  4      format version, 1
//   bytes 5..12  st_dev of the folder when the bookmark was made
//   bytes 13..20 st_ino of the folder when the bookmark was made
//   bytes 21..   the absolute folder path, UTF-8, no NUL, at least one byte
//
// A bookmark resolves while its path still names a folder. It is stale when that folder is
// no longer the one it was made for (another device or inode): access still works, and the
// caller gets a renewed bookmark. Starting access checks that the folder is readable and
// searchable; stopping has nothing to release.
class PathBookmarks final : public BookmarkPlatform {
public:
    BookmarkCreation createBookmark(const QString& directoryPath) override;
    BookmarkResolution resolveBookmark(const QByteArray& data) override;
    bool startAccessing(const QString& directoryPath) override;
    void stopAccessing(const QString& directoryPath) override;

    static QByteArray encode(quint64 device, quint64 inode, const QString& path);
};

// Native side of "com.kestro.secure_bookmark": turns folders into bookmarks and back, and
// remembers which folders it started access to. Failures are reply maps, never channel errors.
class SecureBookmarkPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.kestro.secure_bookmark";

    static void registerWith(PluginRegistrar& registrar);
    static void registerWith(PluginRegistrar& registrar,
                             std::unique_ptr<BookmarkPlatform> platform);

    explicit SecureBookmarkPlugin(std::unique_ptr<BookmarkPlatform> platform);
    ~SecureBookmarkPlugin() override;

    void handle(const MethodCall& call, MethodResult result);

    // The folders whose access this plug-in started and has not stopped.
    const QSet<QString>& accessedUrls() const { return accessedUrls_; }

    // The path of the directory URL the system would make from `path`: absolute (against the
    // working directory) and cleaned, so "/a/b/" and "/a/b" name the same URL.
    static QString directoryUrlPath(const QString& path);

private:
    void handleSaveBookmark(const MethodCall& call, const MethodResult& result);
    void handleStartAccessing(const MethodCall& call, const MethodResult& result);
    void handleStopAccessing(const MethodCall& call, const MethodResult& result);
    void handleStopAllAccessing(const MethodResult& result);

    std::unique_ptr<BookmarkPlatform> platform_;
    QSet<QString> accessedUrls_;
};

} // namespace kestro
