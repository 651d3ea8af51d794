#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/capabilities/folder_browsable.h"
#include "domain/media/playback_handle.h"
#include "domain/sources/source_item.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class SourceAdapter;
class SourceManager;

// The fields a BrowseState::copyWith replaces; an empty one keeps its field.
struct BrowseStateChanges {
    std::optional<QString> currentPath;
    std::optional<BrowseResult> result;
    std::optional<QStringList> pathHistory;
};

// The folder shown of one folder-like source, its last listing and the folders visited.
struct BrowseState {
    QString sourceId;
    QString currentPath = QStringLiteral("/");
    std::optional<BrowseResult> result;
    // Oldest first.
    QStringList pathHistory{QStringLiteral("/")};

    // The source id is kept.
    BrowseState copyWith(const BrowseStateChanges& changes) const;
    bool operator==(const BrowseState&) const = default;
};

// The handle that plays a listed file of a source (URL and headers), through the adapter the
// manager holds now; fails when the source has no playback.
QCoro::Task<PlaybackHandle> playbackHandleOf(SourceManager& manager, QString sourceId,
                                             SourceItem entry);

// Lists the folders of one source (local folder, WebDAV, SMB, IPTV playlist) and hands out
// playback URLs of its files. It asks the source manager for the source's adapter before
// every listing and every URL, since the manager disposes an adapter it replaces.
class BrowseNotifier : public Notifier<BrowseState> {
public:
    BrowseNotifier(SourceManager& sourceManager, QString sourceId, QObject* parent = nullptr);

    // Lists the root. A failure to get the adapter reaches the caller; a failing listing
    // does not.
    QCoro::Task<> init(bool updateLastAccess = true);
    // Lists `path` and makes it the current folder. Failures leave the state as it was and
    // never reach the caller; a failing last-access update keeps the new listing.
    QCoro::Task<> browse(QString path, bool updateLastAccess, bool addToHistory = true,
                         bool showHidden = false, SortOrder sortOrder = SortOrder::nameAsc);
    // What the player opens for an entry of the listing (its URL and the headers the source
    // needs) from the source's current adapter; the manager's and the adapter's failures reach
    // the caller.
    QCoro::Task<PlaybackHandle> getPlaybackHandle(SourceItem item);
    // Nothing is published afterwards. Idempotent.
    void dispose();

private:
    QCoro::Task<> browseWith(std::shared_ptr<SourceAdapter> adapter, QString path,
                             bool updateLastAccess, bool addToHistory, bool showHidden,
                             SortOrder sortOrder);

    SourceManager& sourceManager_;
    bool disposed_ = false;
};

// The browsing state of a source, by source id; made on first read with its root listing
// started, and kept for the rest of the run.
extern const ProviderFamily<BrowseNotifier, QString> browseNotifierProvider;

} // namespace kestro
