#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

struct BookmarkSaveResult {
    bool success = false;
    // The Base64 bookmark text, on success.
    std::optional<QString> bookmarkData;
    std::optional<QString> error;
    bool operator==(const BookmarkSaveResult&) const = default;
};

struct BookmarkAccessResult {
    bool success = false;
    // The folder the bookmark leads to, on success.
    std::optional<QString> path;
    bool isStale = false;
    // A renewed bookmark, only when the old one was stale and could be renewed.
    std::optional<QString> newBookmarkData;
    std::optional<QString> error;
    bool operator==(const BookmarkAccessResult&) const = default;
};

// App-side client of the host's bookmark plug-in. No operation raises: every failure comes
// back inside the result, or for stopAccessing as a debug-console line. The calls wait for
// the native answer without a time limit.
class SecureBookmarkChannel {
public:
    static constexpr const char* kChannelName = "com.kestro.secure_bookmark";

    // A bookmark of the folder at the absolute `path`.
    static QCoro::Task<BookmarkSaveResult> saveBookmark(QString path);
    static QCoro::Task<BookmarkAccessResult> startAccessing(QString bookmarkData);
    static QCoro::Task<> stopAccessing(QString path);
};

} // namespace kestro
