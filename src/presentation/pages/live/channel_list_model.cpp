/*
 * Runs a two-column channel picker, groups beside channels, with a search that can take over the
 * channel column. handleKey sums up the state in a context, channelListKeyEffect chooses an effect
 * from it without changing anything, and handleKey then carries that effect out; taps go straight
 * to the matching methods. Methods that change the selection or the query call refreshRows when
 * the shown rows differ, then announceSelection. A selectedGroup_ of -1 stands for the search row
 * above the groups. rows_ points into the list held by groups_, so that list must outlive what the
 * rows show.
 */
#include "presentation/pages/live/channel_list_model.h"

#include <algorithm>
#include <utility>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kChannelListModelTag = QStringLiteral("ChannelList");

using ListKind = ChannelListKeyEffect::Kind;

ChannelListKeyEffect listEffect(ListKind kind, int delta = 0) {
    return {kind, delta, {}};
}

// A key that types into the search: one UTF-16 unit, printable, not a space.
bool typesCharacter(const QString& text) {
    // A character that takes two UTF-16 units, such as an emoji, is refused, and so is empty text.
    if (text.size() != 1)
        return false;
    const char16_t unit = text.at(0).unicode();
    return unit >= 0x20 && unit != 0x7F && unit != u' ';
}

} // namespace

// Decides what a key means from the context alone. Held keys repeat only the moves; choosing,
// clearing, typing and changing column need a fresh press. `handled` swallows a key without
// effect, while `notHandled` lets it go on to whoever comes next.
ChannelListKeyEffect channelListKeyEffect(const ChannelListKeyContext& c, int key,
                                          KeyPhase phase, const QString& text) {
    if (phase == KeyPhase::up)
        return listEffect(ListKind::notHandled);
    const bool down = phase == KeyPhase::down;
    if (TVRemoteKeys::isBackKey(key)) {
        if (down && c.searchActive)
            return listEffect(ListKind::clearSearch);
        // With no search to clear, Back is passed on.
        return listEffect(ListKind::notHandled);
    }
    if (TVRemoteKeys::isSelectKey(key)) {
        // A held select key is swallowed, so one long press chooses only once.
        if (!down)
            return listEffect(ListKind::handled);
        if (c.groupColumnFocused && c.searchRowHighlighted)
            return listEffect(ListKind::openSearchDialog);
        // With a search active the rows are hits, so select picks one whichever column has the
        // focus. Without it, select on a group only enters that group's channels.
        if (!c.groupColumnFocused || c.searchActive)
            return listEffect(ListKind::chooseRow);
        return listEffect(ListKind::focusChannelsAtEntry);
    }
    switch (key) {
    case Qt::Key_Up:
        return listEffect(ListKind::move, -1);
    case Qt::Key_Down:
        return listEffect(ListKind::move, 1);
    case Qt::Key_PageUp:
        return listEffect(ListKind::move, -10);
    case Qt::Key_PageDown:
        return listEffect(ListKind::move, 10);
    // Left goes back one step at a time: out of the search, then from the channels to the groups.
    // At the groups it is swallowed, so the focus does not leave the list.
    case Qt::Key_Left:
        if (!down)
            return listEffect(ListKind::handled);
        if (c.searchActive)
            return listEffect(ListKind::leaveSearch);
        if (!c.groupColumnFocused)
            return listEffect(ListKind::focusGroups);
        return listEffect(ListKind::handled);
    case Qt::Key_Right:
        // Right enters the channels only from a group that has some; in other cases the key is
        // swallowed.
        if (down && c.groupColumnFocused && !c.searchRowHighlighted && c.groupHasChannels &&
            !c.searchActive)
            return listEffect(ListKind::focusChannelsAtEntry);
        return listEffect(ListKind::handled);
    case Qt::Key_Backspace:
        if (down && c.searchActive)
            return listEffect(ListKind::dropLastCharacter);
        return listEffect(ListKind::notHandled);
    default:
        break;
    }
    // Text is looked at last, so a key with a meaning of its own above is not typed into the
    // query.
    if (down && typesCharacter(text))
        return {ListKind::appendCharacter, 0, text};
    return listEffect(ListKind::notHandled);
}

// Stores how many channels come before each group, with the total as a closing entry. Groups of 3,
// 0 and 5 channels give 0, 3, 3, 8.
LiveChannelOffsets::LiveChannelOffsets(const std::vector<LiveChannelGroup>& groups) {
    starts_.reserve(groups.size() + 1);
    int total = 0;
    for (const LiveChannelGroup& group : groups) {
        starts_.push_back(total);
        total += int(group.channels.size());
    }
    starts_.push_back(total);
}

int LiveChannelOffsets::before(int groupIndex) const {
    if (groupIndex <= 0)
        return 0;
    // An index past the last group gives the total. The constructor always adds that closing
    // entry, so there is one even without groups.
    return starts_[size_t(std::min(groupIndex, int(starts_.size()) - 1))];
}

// The playing index counts through all groups, so the channels before the group are taken off.
// With groups of 3, 0 and 5, playing index 5 in group 2 gives row 5 - 3 = 2. A group other than
// the current one is entered at row 0.
int channelListEntryRow(const std::vector<LiveChannelGroup>& groups,
                        const LiveChannelOffsets& offsets, int selectedGroup,
                        int currentGroupIndex, int playingIndex) {
    if (selectedGroup != currentGroupIndex || selectedGroup < 0 ||
        selectedGroup >= int(groups.size()))
        return 0;
    const int rows = int(groups[size_t(selectedGroup)].channels.size());
    // An empty group would give the clamp below an upper bound of -1, under its lower bound, which
    // std::clamp does not allow.
    if (rows == 0)
        return 0;
    return std::clamp(playingIndex - offsets.before(currentGroupIndex), 0, rows - 1);
}

// Keeps a pointer to the group, not a copy. A null group, as for the search row, shows no rows.
void ChannelRowsModel::showGroup(const LiveChannelGroup* group, int playingRow) {
    beginResetModel();
    group_ = group;
    playingRow_ = playingRow;
    hits_.clear();
    showsHits_ = false;
    endResetModel();
}

void ChannelRowsModel::showHits(std::vector<LiveChannelHit> hits) {
    beginResetModel();
    group_ = nullptr;
    playingRow_ = -1;
    hits_ = std::move(hits);
    showsHits_ = true;
    endResetModel();
}

// Updates the marker without a reset, so the view keeps its rows. Only the old and the new row are
// announced, and -1 stands for none: going from 4 to -1 announces row 4 alone.
void ChannelRowsModel::setPlayingRow(int row) {
    if (showsHits_ || row == playingRow_)
        return;
    const int previous = std::exchange(playingRow_, row);
    for (int changed : {previous, row}) {
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed), index(changed), {playingRole});
    }
}

int ChannelRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (showsHits_)
        return int(hits_.size());
    return group_ ? int(group_->channels.size()) : 0;
}

// The one bounds check for both kinds of content. It also turns away an invalid index in data(),
// whose row is -1, and with no group rowCount() is 0, so group_ is not read while null.
const LiveChannel* ChannelRowsModel::channelAt(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return showsHits_ ? hits_[size_t(row)].channel : &group_->channels[size_t(row)];
}

QVariant ChannelRowsModel::data(const QModelIndex& index, int role) const {
    const LiveChannel* channel = channelAt(index.row());
    if (!channel)
        return {};
    switch (role) {
    case nameRole:
        return channel->name;
    case groupNameRole:
        return showsHits_ ? hits_[size_t(index.row())].groupName : QString();
    case sourceCountRole:
        return int(channel->sourceCount());
    case playingRole:
        return !showsHits_ && index.row() == playingRow_;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelRowsModel::roleNames() const {
    return {{nameRole, "name"},
            {groupNameRole, "groupName"},
            {sourceCountRole, "sourceCount"},
            {playingRole, "playing"}};
}

// The captions are translated when read, so a change of language only has to make the view read
// them again.
ChannelListModel::ChannelListModel(QObject* parent) : QObject(parent) {
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this,
            &ChannelListModel::textsChanged);
}

ChannelListModel::~ChannelListModel() = default;

void ChannelListModel::componentComplete() {
    // By now QML has set the initial properties, so the selection can start at the channel that is
    // playing.
    start();
}

void ChannelListModel::setGroups(const QVariant& value) {
    groupsValue_ = value;
    LiveChannelGroupList groups = liveChannelGroupsFromVariant(value);
    // An equal list leaves the rows, the selection and the search as they are.
    if (groups == groups_)
        return;
    // The rows point into the old list: it stays until they show the new one.
    const LiveChannelGroupList previous = std::exchange(groups_, std::move(groups));
    // The offsets have to be renewed before refreshRows, which uses them to find the playing row.
    // The old search is dropped and built again when next needed.
    offsets_ = std::make_unique<LiveChannelOffsets>(list());
    search_.reset();
    groupNames_.clear();
    groupNames_.reserve(qsizetype(list().size()));
    for (const LiveChannelGroup& group : list())
        groupNames_.append(group.name);
    refreshRows();
    emit groupsChanged();
}

void ChannelListModel::setCurrentGroupIndex(int index) {
    if (index == currentGroupIndex_)
        return;
    currentGroupIndex_ = index;
    emit playingChanged();
}

void ChannelListModel::setPlayingIndex(int index) {
    if (index == playingIndex_)
        return;
    playingIndex_ = index;
    emit playingChanged();
    // During a search the rows are hits without a playing mark; refreshRows works the row out
    // again when the search ends.
    if (!searchActive())
        rows_.setPlayingRow(playingRowOf(selectedGroup_));
}

void ChannelListModel::setNowTitle(const QString& title) {
    if (title == nowTitle_)
        return;
    nowTitle_ = title;
    emit nowTitleChanged();
}

const LiveChannelGroup* ChannelListModel::groupAt(int index) const {
    return index >= 0 && index < int(list().size()) ? &list()[size_t(index)] : nullptr;
}

int ChannelListModel::entryRow() const {
    if (!offsets_)
        return 0;
    return channelListEntryRow(list(), *offsets_, selectedGroup_, currentGroupIndex_,
                               playingIndex_);
}

// Unlike entryRow, this gives -1 when the playing channel lies outside the group. With groups of
// 3, 0 and 5 and playing index 5, group 0 gives -1 and group 2 gives row 2.
int ChannelListModel::playingRowOf(int groupIndex) const {
    const LiveChannelGroup* group = groupAt(groupIndex);
    if (!group || !offsets_)
        return -1;
    const int row = playingIndex_ - offsets_->before(groupIndex);
    return row >= 0 && row < int(group->channels.size()) ? row : -1;
}

int ChannelListModel::visibleRowCount() const {
    return rows_.rowCount();
}

void ChannelListModel::start() {
    if (!offsets_)
        offsets_ = std::make_unique<LiveChannelOffsets>(list());
    // entryRow reads selectedGroup_, so the group has to be set before the row.
    selectedGroup_ = currentGroupIndex_;
    selectedRow_ = entryRow();
    const LiveChannelGroup* current = groupAt(currentGroupIndex_);
    // Without channels in the current group there is no row to select, so the focus begins in the
    // group column.
    groupColumnFocused_ = !current || current->channels.empty();
    query_.clear();
    refreshRows();
    announceSelection();
    emit queryChanged();
}

// Fills the rows from the hits or from the selected group. The search is built on first use after
// the list changes, then serves each further query. The captions follow because they include the
// row count.
void ChannelListModel::refreshRows() {
    if (searchActive()) {
        if (!search_)
            search_ = std::make_unique<LiveChannelSearch>(groups_);
        rows_.showHits(search_->find(query_));
    } else {
        rows_.showGroup(groupAt(selectedGroup_), playingRowOf(selectedGroup_));
    }
    emit textsChanged();
}

void ChannelListModel::announceSelection() {
    emit selectionChanged();
    emit textsChanged();
}

QString ChannelListModel::headerTitle() const {
    if (searchActive())
        return query_;
    if (selectedGroup_ == -1)
        return trId("m3u8.searchChannels");
    const LiveChannelGroup* group = groupAt(selectedGroup_);
    return group ? group->name : QString();
}

QString ChannelListModel::headerHint() const {
    return searchActive() ? trId("m3u8.backClearsSearch") : trId("m3u8.typeSearch");
}

QString ChannelListModel::noResultsText() const {
    if (!searchActive() || visibleRowCount() > 0)
        return {};
    return trId("m3u8.noSearchResults", {query_});
}

QString ChannelListModel::footerText() const {
    return trId("m3u8.livePlayer.channelCount", {QString::number(visibleRowCount())});
}

bool ChannelListModel::handleBack() {
    if (!searchActive())
        return false;
    setQuery({});
    return true;
}

// Returns whether the key was used up. Only presses and repeats are passed on from here, never a
// release.
bool ChannelListModel::handleKey(int key, bool autoRepeat, const QString& text) {
    const ChannelListKeyContext context{
        searchActive(), groupColumnFocused_, selectedGroup_ == -1,
        groupAt(selectedGroup_) && !groupAt(selectedGroup_)->channels.empty()};
    const ChannelListKeyEffect effect = channelListKeyEffect(
        context, key, autoRepeat ? KeyPhase::repeat : KeyPhase::down, text);
    switch (effect.kind) {
    case ListKind::notHandled:
        return false;
    case ListKind::handled:
        break;
    case ListKind::clearSearch:
        setQuery({});
        break;
    case ListKind::openSearchDialog:
        openSearch();
        break;
    case ListKind::chooseRow:
        chooseRow(selectedRow_);
        break;
    case ListKind::focusChannelsAtEntry:
        focusChannelsAtEntry();
        break;
    case ListKind::move:
        move(effect.delta);
        break;
    // An empty query does not move the focus by itself, so the group column is focused here.
    // Coming from the search row, the first group is selected, as the search row has no channels
    // to show.
    case ListKind::leaveSearch: {
        const bool fromSearchRow = selectedGroup_ == -1;
        setQuery({});
        groupColumnFocused_ = true;
        if (fromSearchRow && !list().empty()) {
            selectedGroup_ = 0;
            refreshRows();
        }
        announceSelection();
        break;
    }
    case ListKind::focusGroups:
        groupColumnFocused_ = true;
        announceSelection();
        break;
    case ListKind::dropLastCharacter:
        setQuery(query_.chopped(1));
        break;
    case ListKind::appendCharacter:
        setQuery(query_ + effect.character);
        break;
    }
    return true;
}

// Goes back to the first row even when the text is the same. A non-empty query moves the focus to
// the hits; an empty one leaves the column as it is.
void ChannelListModel::setQuery(const QString& text) {
    const bool changed = text != query_;
    query_ = text;
    selectedRow_ = 0;
    if (!text.isEmpty())
        groupColumnFocused_ = false;
    if (changed) {
        refreshRows();
        emit queryChanged();
    }
    announceSelection();
    emit scrollChannelsRequested();
}

void ChannelListModel::move(int delta) {
    if (channelsActive()) {
        const int rows = visibleRowCount();
        if (rows == 0)
            return;
        // A page step stops at the ends: from row 3 of 8, a delta of 10 gives row 7.
        selectedRow_ = std::clamp(selectedRow_ + delta, 0, rows - 1);
        announceSelection();
        emit scrollChannelsRequested();
        return;
    }
    // The lower bound of -1 lets the selection reach the search row. With no groups both bounds
    // are -1 and it stays there.
    selectedGroup_ = std::clamp(selectedGroup_ + delta, -1, int(list().size()) - 1);
    selectedRow_ = 0;
    refreshRows();
    announceSelection();
    if (selectedGroup_ != -1)
        emit scrollGroupsRequested();
}

// A hit carries its own group and channel index, because its row says nothing about where it sits
// in the list. A row out of range emits nothing.
void ChannelListModel::chooseRow(int row) {
    if (rows_.showsHits()) {
        const std::vector<LiveChannelHit>& hits = rows_.hits();
        if (row >= 0 && row < int(hits.size()))
            emit channelSelected(hits[size_t(row)].groupIndex, hits[size_t(row)].channelIndex);
        return;
    }
    const LiveChannelGroup* group = groupAt(selectedGroup_);
    if (group && row >= 0 && row < int(group->channels.size()))
        emit channelSelected(selectedGroup_, row);
}

void ChannelListModel::focusChannelsAtEntry() {
    groupColumnFocused_ = false;
    selectedRow_ = entryRow();
    announceSelection();
    emit scrollChannelsRequested();
}

void ChannelListModel::tapSearchRow() {
    selectedGroup_ = -1;
    groupColumnFocused_ = true;
    // Hits do not depend on the selected group, so they are left alone while a search is active.
    if (!searchActive())
        refreshRows();
    announceSelection();
    openSearch();
}

void ChannelListModel::tapGroup(int groupIndex) {
    if (!groupAt(groupIndex))
        return;
    selectedGroup_ = groupIndex;
    // The row depends on the group just set: the current group opens at its playing channel,
    // another at the top.
    selectedRow_ = entryRow();
    groupColumnFocused_ = false;
    refreshRows();
    announceSelection();
    emit scrollChannelsRequested();
}

void ChannelListModel::tapRow(int row) {
    chooseRow(row);
}

void ChannelListModel::clearSearch() {
    if (searchActive())
        setQuery({});
}

void ChannelListModel::openSearch() {
    spawn(promptForQuery(), kChannelListModelTag);
}

QCoro::Task<> ChannelListModel::promptForQuery() {
    // The model may be destroyed while the dialog is open; the guarded pointer is checked before
    // any member is used again.
    QPointer<ChannelListModel> self(this);
    AppRoute* dialog = registryOf(this).read(routerProvider).openModal(
        RouteComponent::ofType(QStringLiteral("ChannelSearchDialog"),
                               {{QStringLiteral("initialQuery"), query_}}));
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    if (!self)
        co_return;
    // An answer that is not a string leaves the query as it was, while an empty or blank one
    // clears the search.
    if (answer.typeId() == QMetaType::QString)
        setQuery(answer.toString().trimmed());
    // Sent whatever the answer was, so that the view can take the focus back from the dialog.
    emit focusRequested();
}

} // namespace kestro
