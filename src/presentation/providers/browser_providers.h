#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "domain/capabilities/folder_browsable.h"
#include "domain/sources/source_item.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class PreferencesStore;
class QueryWatch;
struct MediaItem;

// The preference keys of the folder browser's display settings.
namespace BrowserSettingsKeys {
// The position of the sort order in SortOrder (0 to 5).
inline const QString sortOrder = QStringLiteral("browser_sort_order");
inline const QString showHidden = QStringLiteral("browser_show_hidden");
inline const QString isGridView = QStringLiteral("browser_is_grid_view");
inline const QString showAllFiles = QStringLiteral("browser_show_all_files");
} // namespace BrowserSettingsKeys

// The fields a BrowserSettings::copyWith replaces; an empty one keeps its field.
struct BrowserSettingsChanges {
    std::optional<SortOrder> sortOrder;
    std::optional<bool> showHidden;
    std::optional<bool> isGridView;
    std::optional<bool> showAllFiles;
};

// The folder browser's display settings. A record made without arguments holds the defaults.
struct BrowserSettings {
    SortOrder sortOrder = SortOrder::nameAsc;
    // List entries whose names begin with ".".
    bool showHidden = false;
    // Grid instead of list.
    bool isGridView = false;
    // Every file instead of media files only.
    bool showAllFiles = false;

    BrowserSettings copyWith(const BrowserSettingsChanges& changes) const;
    bool operator==(const BrowserSettings&) const = default;
};

// The persisted browser settings. Each setter writes its key first and publishes only once
// the write succeeded; a failed write fails the setter and leaves the settings as they were.
class BrowserSettingsNotifier : public Notifier<BrowserSettings> {
public:
    // Starts with the defaults and replaces them at once with the stored values; a stored sort
    // position outside the list reads as name ascending.
    explicit BrowserSettingsNotifier(PreferencesStore& store, QObject* parent = nullptr);

    QCoro::Task<> setSortOrder(SortOrder order);
    QCoro::Task<> setShowHidden(bool show);
    QCoro::Task<> setGridView(bool isGrid);
    QCoro::Task<> setShowAllFiles(bool showAll);

private:
    PreferencesStore& store_;
};

// One folder of one source, named by a browse key: the source id, ":", and the folder path.
struct BrowseKey {
    QString sourceId;
    QString path;

    // Splits at every ":": the first segment is the source id, the rest joined again with ":"
    // is the path; a key without ":" names the root "/".
    static BrowseKey parse(const QString& key);
    bool operator==(const BrowseKey&) const = default;
};

// The folder that holds a path: "/" for the root, an empty path, or a name without a folder.
QString parentPathOf(const QString& path);

// A folder-listing item as a browse entry: a folder entry, or a file entry whose type follows
// from its title. An item without a path is placed at its id.
SourceItem browseEntryOf(const MediaItem& item);

// The source's adapter offers no folder listing.
class FolderNotBrowsableError : public KestroError {
public:
    using KestroError::KestroError;
};

// One folder listed with the current browser settings; listed again whenever they change.
// Only the newest listing's outcome is kept.
class SinglePathBrowse : public Notifier<AsyncValue<BrowseResult>> {
public:
    SinglePathBrowse(ProviderContainer& container, QString key, QObject* parent = nullptr);

    // Lists the folder again, as after a change to its files.
    void refresh();

private:
    QCoro::Task<> list();

    ProviderContainer& container_;
    BrowseKey key_;
    QPointer<BrowserSettingsNotifier> settings_;
    quint64 generation_ = 0;
};

// The path of the entry played last from the browser directly inside one folder of one
// source, or none; follows the history store.
class LastPlayedInDirectory : public Notifier<AsyncValue<std::optional<QString>>> {
public:
    LastPlayedInDirectory(ProviderContainer& container, QString key, QObject* parent = nullptr);
    ~LastPlayedInDirectory() override;

private:
    std::unique_ptr<QueryWatch> watch_;
};

// The grid that sort mode reorders.
enum class SortTarget { mediaLibrary };

// The fields a SortModeState::copyWith replaces; it cannot clear the selection.
struct SortModeChanges {
    std::optional<int> selectedIndex;
    std::optional<bool> isMoving;
};

// The reorder mode of the home grid.
struct SortModeState {
    bool isActive = false;
    // Absent while off.
    std::optional<SortTarget> target;
    // Position of the chosen grid entry.
    std::optional<int> selectedIndex;
    // The chosen entry is being moved.
    bool isMoving = false;

    SortModeState copyWith(const SortModeChanges& changes) const;
    bool operator==(const SortModeState&) const = default;
};

// Sort mode of the home grid. A call made in a state where it does not apply changes nothing.
class SortModeNotifier : public Notifier<SortModeState> {
public:
    explicit SortModeNotifier(QObject* parent = nullptr);

    void toggleSortMode();
    void enterSortMode();
    void exitSortMode();
    void selectItem(int index);
    void toggleMoving();
    // Records the moved entry's new position; the grid's screen moves the entry itself.
    void moveSelectedTo(int index);
    void clearSelection();
};

// Sort mode is on for the home grid; announced only when that changes.
class IsMediaLibrarySortMode : public Notifier<bool> {
public:
    explicit IsMediaLibrarySortMode(SortModeNotifier& sortMode, QObject* parent = nullptr);
};

extern const Provider<BrowserSettingsNotifier> browserSettingsProvider;
// Members live while a view holds them.
extern const AutoDisposeFamily<SinglePathBrowse, QString> singlePathBrowseProvider;
// Lists the folder of a browse key again for the views that show it.
void invalidateSinglePathBrowse(ProviderContainer& container, const QString& key);
extern const AutoDisposeFamily<LastPlayedInDirectory, QString> lastPlayedInDirectoryProvider;
extern const Provider<SortModeNotifier> sortModeProvider;
extern const Provider<IsMediaLibrarySortMode> isMediaLibrarySortModeProvider;

} // namespace kestro
