#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "domain/epg/live_open.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/live/live_channel_search.h"

namespace kestro {

// What the channel list knows when a key arrives.
struct ChannelListKeyContext {
    bool searchActive = false;
    bool groupColumnFocused = false;
    // The groups column's highlight is on the search row.
    bool searchRowHighlighted = false;
    // The highlighted group has channels.
    bool groupHasChannels = false;
};

// What a key does to the channel list. `notHandled` leaves the key to the page.
struct ChannelListKeyEffect {
    enum class Kind {
        notHandled,
        handled,
        clearSearch,
        openSearchDialog,
        chooseRow,
        focusChannelsAtEntry,
        move,            // delta
        leaveSearch,     // clear the search and go to the groups column
        focusGroups,
        dropLastCharacter,
        appendCharacter, // character
    };
    Kind kind = Kind::notHandled;
    int delta = 0;
    QString character;

    bool operator==(const ChannelListKeyEffect&) const = default;
};
// The key table of the channel list, for a key-down or key-repeat; a release is not handled.
// `text` is the text the key gives.
ChannelListKeyEffect channelListKeyEffect(const ChannelListKeyContext& context, int key,
                                          KeyPhase phase, const QString& text);

// Where the channels of each group start in the flat list of all channels.
class LiveChannelOffsets {
public:
    explicit LiveChannelOffsets(const std::vector<LiveChannelGroup>& groups);
    // The channels of the groups before `groupIndex` (all of them past the end).
    int before(int groupIndex) const;

private:
    std::vector<int> starts_;
};

// The row of the channels column that the list opens on, for the highlighted group: the playing
// channel's row in its own group (clamped to the group's rows, 0 for a group without any),
// row 0 in any other group.
int channelListEntryRow(const std::vector<LiveChannelGroup>& groups,
                        const LiveChannelOffsets& offsets, int selectedGroup,
                        int currentGroupIndex, int playingIndex);

// The rows of the channels column: the highlighted group's channels, or a search's hits.
class ChannelRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of the channel list.")
public:
    enum Role { nameRole = Qt::UserRole + 1, groupNameRole, sourceCountRole, playingRole };

    using QAbstractListModel::QAbstractListModel;

    // A group's channels; `playingRow` is the row of the playing channel, or -1.
    void showGroup(const LiveChannelGroup* group, int playingRow);
    void showHits(std::vector<LiveChannelHit> hits);
    // Moves the playing mark within the shown group.
    void setPlayingRow(int row);
    const std::vector<LiveChannelHit>& hits() const { return hits_; }
    bool showsHits() const { return showsHits_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const LiveChannel* channelAt(int row) const;

    const LiveChannelGroup* group_ = nullptr;
    int playingRow_ = -1;
    std::vector<LiveChannelHit> hits_;
    bool showsHits_ = false;
};

// The state of ChannelListOverlay.qml: the groups column with its search row, the channels of
// the highlighted group or the hits of a search, and the keys and taps that move between them.
//
// Inputs, set by the page: `groups` (a LiveChannelGroupList, or a list of group maps),
// `currentGroupIndex`, `playingIndex` (the playing channel in the flat list of all channels,
// -1 when none of them plays) and `nowTitle` (the programme on air, "" when none). A chosen
// channel comes back as channelSelected. Nothing is kept between openings.
class ChannelListModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant groups READ groups WRITE setGroups NOTIFY groupsChanged)
    Q_PROPERTY(int currentGroupIndex READ currentGroupIndex WRITE setCurrentGroupIndex NOTIFY
                   playingChanged)
    Q_PROPERTY(int playingIndex READ playingIndex WRITE setPlayingIndex NOTIFY playingChanged)
    Q_PROPERTY(QString nowTitle READ nowTitle WRITE setNowTitle NOTIFY nowTitleChanged)

    Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY groupsChanged)
    Q_PROPERTY(kestro::ChannelRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int selectedGroup READ selectedGroup NOTIFY selectionChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectionChanged)
    Q_PROPERTY(bool groupColumnFocused READ groupColumnFocused NOTIFY selectionChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool searchActive READ searchActive NOTIFY queryChanged)
    // Keys act on the channels column: it is focused, or a search runs.
    Q_PROPERTY(bool channelsActive READ channelsActive NOTIFY selectionChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY textsChanged)
    Q_PROPERTY(QString headerHint READ headerHint NOTIFY textsChanged)
    // `No results for "…"` during a search without hits, else "".
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY textsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY textsChanged)
    Q_PROPERTY(int channelRowHeight READ channelRowHeight CONSTANT)
    Q_PROPERTY(int groupRowHeight READ groupRowHeight CONSTANT)

public:
    static constexpr int kChannelRowHeight = 52;
    static constexpr int kGroupRowHeight = 56;

    explicit ChannelListModel(QObject* parent = nullptr);
    ~ChannelListModel() override;

    void classBegin() override {}
    // The page's inputs are all set: the list opens on the playing channel.
    void componentComplete() override;

    QVariant groups() const { return groupsValue_; }
    void setGroups(const QVariant& value);
    int currentGroupIndex() const { return currentGroupIndex_; }
    void setCurrentGroupIndex(int index);
    int playingIndex() const { return playingIndex_; }
    void setPlayingIndex(int index);
    QString nowTitle() const { return nowTitle_; }
    void setNowTitle(const QString& title);

    QStringList groupNames() const { return groupNames_; }
    ChannelRowsModel* rows() { return &rows_; }
    int selectedGroup() const { return selectedGroup_; }
    int selectedRow() const { return selectedRow_; }
    bool groupColumnFocused() const { return groupColumnFocused_; }
    QString query() const { return query_; }
    bool searchActive() const { return !query_.isEmpty(); }
    bool channelsActive() const { return !groupColumnFocused_ || searchActive(); }
    QString headerTitle() const;
    QString headerHint() const;
    QString noResultsText() const;
    QString footerText() const;
    int channelRowHeight() const { return kChannelRowHeight; }
    int groupRowHeight() const { return kGroupRowHeight; }

    // Back reached the page while the list shows: clears an active search and answers true,
    // else false (the page then closes the list).
    Q_INVOKABLE bool handleBack();
    // A key-down or key-repeat of the list's focus node; true when the list takes it.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat, const QString& text);
    // Pointer actions.
    Q_INVOKABLE void tapSearchRow();
    Q_INVOKABLE void tapGroup(int groupIndex);
    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void clearSearch();
    // Opens the search dialog with the current query; the answer becomes the query.
    Q_INVOKABLE void openSearch();

signals:
    void channelSelected(int groupIndex, int channelIndex);
    // The views scroll their selection into view.
    void scrollChannelsRequested();
    void scrollGroupsRequested();
    // The search dialog closed: the list takes the keyboard focus back.
    void focusRequested();

    void groupsChanged();
    void playingChanged();
    void nowTitleChanged();
    void selectionChanged();
    void queryChanged();
    void textsChanged();

private:
    const std::vector<LiveChannelGroup>& list() const { return *groups_; }
    const LiveChannelGroup* groupAt(int index) const;
    int entryRow() const;
    // The playing channel's row in that group, or -1.
    int playingRowOf(int groupIndex) const;
    int visibleRowCount() const;
    void start();
    void setQuery(const QString& text);
    void move(int delta);
    void chooseRow(int row);
    void focusChannelsAtEntry();
    void refreshRows();
    void announceSelection();
    QCoro::Task<> promptForQuery();

    QVariant groupsValue_;
    LiveChannelGroupList groups_ = makeLiveChannelGroupList();
    std::unique_ptr<LiveChannelOffsets> offsets_;
    // Made on the first search, so that opening the list costs nothing per channel.
    mutable std::unique_ptr<LiveChannelSearch> search_;
    QStringList groupNames_;
    int currentGroupIndex_ = 0;
    int playingIndex_ = -1;
    QString nowTitle_;

    ChannelRowsModel rows_;
    int selectedGroup_ = 0;
    int selectedRow_ = 0;
    bool groupColumnFocused_ = false;
    QString query_;
};

} // namespace kestro
