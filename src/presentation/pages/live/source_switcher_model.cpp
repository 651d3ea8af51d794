/*
 * Runs the line switcher as a small state machine. A key is translated by switcherKeyOf, judged by
 * switcherKeyEffect from a snapshot of the state, and carried out by handleKey through helpers
 * that the pointer's tap methods partly share. The focus zone, option index and open panel are
 * changed here, but a chosen line or a statistics toggle is only announced by signal and takes
 * effect when the page sets the matching input. The timeout is loaded from the preferences in
 * classBegin and written back on saving. A playlist refresh runs as a coroutine that may outlast
 * the model.
 */
#include "presentation/pages/live/source_switcher_model.h"

#include <algorithm>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/logging/log_redaction.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/live/live_failover_text.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/home/playlist_freshness_text.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// Passed to spawn with both the preference write and the playlist refresh.
const QString kSourceSwitcherModelTag = QStringLiteral("SourceSwitcher");

using Effect = SwitcherKeyEffect;
using Kind = SwitcherKeyEffect::Kind;

Effect effectOf(Kind kind, int value = 0) {
    return Effect{kind, value, SwitcherFocusZone::sources};
}

Effect zoneEffect(SwitcherFocusZone zone) {
    return Effect{Kind::toZone, 0, zone};
}

// The status's name as the switcher's inputs carry it, for a status the page computed.
QString statusWireOf(LineStatusView status) {
    switch (status) {
    case LineStatusView::unreachable:
        return QStringLiteral("unreachable");
    case LineStatusView::stalling:
        return QStringLiteral("stalling");
    case LineStatusView::dropped:
        return QStringLiteral("dropped");
    }
    return {};
}

// Searches through statusWireOf, so the names are spelled in one place. An empty or unknown name
// gives none. A new status must be added to this list too, or its name will not be recognised.
std::optional<LineStatusView> statusFromWire(const QString& name) {
    for (LineStatusView status :
         {LineStatusView::unreachable, LineStatusView::stalling, LineStatusView::dropped}) {
        if (statusWireOf(status) == name)
            return status;
    }
    return std::nullopt;
}

} // namespace

int storedAutoSwitchTimeout(const PreferencesStore& store) {
    const std::optional<qint64> stored =
        store.getInt(SourceSwitcherSettings::autoSwitchTimeoutKey);
    return stored ? int(*stored) : SourceSwitcherSettings::kDefaultAutoSwitchTimeout;
}

QString toWire(SwitcherFocusZone zone) {
    switch (zone) {
    case SwitcherFocusZone::sources:
        return QStringLiteral("sources");
    case SwitcherFocusZone::settings:
        return QStringLiteral("settings");
    case SwitcherFocusZone::timeoutOptions:
        return QStringLiteral("timeoutOptions");
    case SwitcherFocusZone::refresh:
        return QStringLiteral("refresh");
    case SwitcherFocusZone::stats:
        return QStringLiteral("stats");
    }
    return {};
}

std::optional<SwitcherKey> switcherKeyOf(int qtKey) {
    // Back is ruled out before select is tested, so a key that counts as both is left to the page.
    if (TVRemoteKeys::isBackKey(qtKey))
        return std::nullopt;
    if (TVRemoteKeys::isSelectKey(qtKey))
        return SwitcherKey::select;
    switch (qtKey) {
    case Qt::Key_Left:
        return SwitcherKey::left;
    case Qt::Key_Right:
        return SwitcherKey::right;
    case Qt::Key_Up:
        return SwitcherKey::up;
    case Qt::Key_Down:
        return SwitcherKey::down;
    default:
        return std::nullopt;
    }
}

int timeoutOptionIndexOf(int seconds) {
    const auto& options = SourceSwitcherSettings::kTimeoutOptions;
    const auto found = std::find(options.begin(), options.end(), seconds);
    // With the current options, 15 gives 3, while a value outside the list, such as 7, gives 0,
    // the position of the off choice.
    return found == options.end() ? 0 : int(found - options.begin());
}

int switcherButtonMinWidth(qreal windowWidth) {
    // The limits belong to the wider class: 599 gives 72, 600 gives 80 and 800 gives 96. The font
    // size below uses the same limits, so both change together.
    return windowWidth < 600 ? 72 : windowWidth < 800 ? 80 : 96;
}

int switcherButtonFontSize(qreal windowWidth) {
    return windowWidth < 600 ? 14 : windowWidth < 800 ? 16 : 18;
}

// Depends on its arguments alone and changes nothing; handleKey applies the result. With the panel
// open, Up climbs from sources through settings, stats and timeoutOptions to refresh, and Down
// takes the same way back. Each inner switch answers all five keys, so a new key or zone needs its
// own cases or it ends in the final `ignored`.
SwitcherKeyEffect switcherKeyEffect(const SwitcherKeyContext& c, SwitcherKey key) {
    const int lastOption = int(SourceSwitcherSettings::kTimeoutOptions.size()) - 1;
    switch (c.zone) {
    case SwitcherFocusZone::sources:
        switch (key) {
        case SwitcherKey::select:
        case SwitcherKey::down:
            return effectOf(Kind::ignored);
        case SwitcherKey::left:
            // An arrow picks the neighbouring line directly, with no select press needed. On the
            // first line Left is taken without effect, so the page does not act on it.
            return c.currentSource > 0 ? effectOf(Kind::selectSource, c.currentSource - 1)
                                       : effectOf(Kind::handled);
        case SwitcherKey::right:
            return c.currentSource < c.sourceCount - 1
                       ? effectOf(Kind::selectSource, c.currentSource + 1)
                       : zoneEffect(SwitcherFocusZone::settings);
        case SwitcherKey::up:
            return zoneEffect(SwitcherFocusZone::settings);
        }
        break;
    case SwitcherFocusZone::settings:
        switch (key) {
        case SwitcherKey::select:
            return effectOf(Kind::togglePanel);
        case SwitcherKey::left:
        case SwitcherKey::down:
            return zoneEffect(SwitcherFocusZone::sources);
        case SwitcherKey::right:
            return effectOf(Kind::handled);
        case SwitcherKey::up:
            // The statistics switch is part of the panel, so Up may enter it only while the panel
            // is open.
            return c.panelOpen ? zoneEffect(SwitcherFocusZone::stats) : effectOf(Kind::handled);
        }
        break;
    case SwitcherFocusZone::timeoutOptions:
        switch (key) {
        case SwitcherKey::select:
            return effectOf(Kind::saveOption);
        case SwitcherKey::left:
            // Clamped at both ends: Left on option 0 yields 0 again, which handleKey takes without
            // announcing a change.
            return effectOf(Kind::moveOption, std::max(c.optionIndex - 1, 0));
        case SwitcherKey::right:
            return effectOf(Kind::moveOption, std::min(c.optionIndex + 1, lastOption));
        case SwitcherKey::up:
            return c.refreshRowShown ? zoneEffect(SwitcherFocusZone::refresh)
                                     : effectOf(Kind::handled);
        case SwitcherKey::down:
            return zoneEffect(SwitcherFocusZone::stats);
        }
        break;
    case SwitcherFocusZone::refresh:
        switch (key) {
        case SwitcherKey::select:
            return effectOf(Kind::startRefresh);
        case SwitcherKey::down:
            // Uses focusOptions instead of a plain zone change so that the highlight returns to
            // the timeout in force, not to the option last moved over.
            return effectOf(Kind::focusOptions);
        case SwitcherKey::left:
        case SwitcherKey::right:
        case SwitcherKey::up:
            return effectOf(Kind::handled);
        }
        break;
    case SwitcherFocusZone::stats:
        switch (key) {
        case SwitcherKey::select:
            return effectOf(Kind::toggleStats);
        case SwitcherKey::up:
            return effectOf(Kind::focusOptions);
        case SwitcherKey::down:
            return zoneEffect(SwitcherFocusZone::settings);
        case SwitcherKey::left:
        case SwitcherKey::right:
            return effectOf(Kind::handled);
        }
        break;
    }
    return effectOf(Kind::ignored);
}

SourceSwitcherModel::SourceSwitcherModel(QObject* parent) : QObject(parent) {
    // Translated texts are built when a property is read, so a new language shows only once their
    // notify signals make QML read them again.
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, [this] {
        emit linesChanged();
        emit timeoutChanged();
        emit refreshRowChanged();
    });
}

SourceSwitcherModel::~SourceSwitcherModel() = default;

// QML calls this after creating the object and before setting its properties, so the stored
// timeout is in place when the page's inputs arrive.
void SourceSwitcherModel::classBegin() {
    store_ = &registryOf(this).read(sharedPreferencesProvider);
    timeout_ = storedAutoSwitchTimeout(*store_);
    emit timeoutChanged();
}

void SourceSwitcherModel::setChannel(const QVariant& value) {
    channelValue_ = value;
    // Converted once here, so that lines and lineCount work from the typed channel and not from
    // the variant. Unlike the other setters, this one has no equality test and announces every
    // assignment.
    channel_ = readChannel();
    emit linesChanged();
}

std::optional<LiveChannel> SourceSwitcherModel::readChannel() const {
    // The exact type is tested first, so a LiveChannel is taken as it is and other values go
    // through the map conversion.
    if (channelValue_.metaType() == QMetaType::fromType<LiveChannel>())
        return channelValue_.value<LiveChannel>();
    return LiveChannel::fromVariant(channelValue_);
}

void SourceSwitcherModel::setCurrentSourceIndex(int index) {
    if (index == currentSourceIndex_)
        return;
    currentSourceIndex_ = index;
    emit linesChanged();
}

void SourceSwitcherModel::setPlaylistStatus(QObject* status) {
    if (status == statusObject_)
        return;
    // The old status must be disconnected before the new one is connected, or it would go on
    // raising this model's signals.
    disconnect(statusConnection_);
    statusObject_ = status;
    if (auto* notifier = qobject_cast<NotifierBase*>(status)) {
        // Both signals are needed: the row's texts and the busy state are each derived from the
        // status, and they notify separately.
        statusConnection_ = connect(notifier, &NotifierBase::changed, this, [this] {
            emit refreshRowChanged();
            emit refreshingChanged();
        });
    }
    emit refreshRowChanged();
    emit refreshingChanged();
    // Runs after the new status is stored, because it asks refreshRowShown whether the row still
    // exists.
    leaveRefreshZoneWithoutRow();
}

void SourceSwitcherModel::setRefresh(LivePlaylistRefresh* refresh) {
    if (refresh == refresh_)
        return;
    // A refresh already running is not stopped, and refreshing_ stays set until it ends, because
    // runRefresh holds its own pointer.
    refresh_ = refresh;
    emit refreshRowChanged();
    leaveRefreshZoneWithoutRow();
}

void SourceSwitcherModel::setLineStatuses(const QVariantMap& statuses) {
    if (statuses == lineStatuses_)
        return;
    lineStatuses_ = statuses;
    emit linesChanged();
}

void SourceSwitcherModel::setShowStats(bool shown) {
    if (shown == showStats_)
        return;
    // The one place where the flag changes; tapStats merely asks the page for it.
    showStats_ = shown;
    emit showStatsShownChanged();
}

// Null when no status is set, when its object was destroyed, or when it is of another type. The
// pointer borrows the notifier's own state, so fetch it for each read and do not store it.
const PlaylistStatus* SourceSwitcherModel::status() const {
    // The status is the adapter's Notifier<PlaylistStatus>; a template carries no meta-object.
    const auto* notifier = dynamic_cast<const Notifier<PlaylistStatus>*>(statusObject_.data());
    return notifier ? &notifier->state() : nullptr;
}

QVariantList SourceSwitcherModel::lines() const {
    QVariantList lines;
    if (!channel_)
        return lines;
    for (int i = 0; i < int(channel_->sources.size()); ++i) {
        const LiveSource& source = channel_->sources[size_t(i)];
        // Statuses are looked up by URL, not by position, so lines that share a URL show the same
        // status.
        const std::optional<LineStatusView> status =
            statusFromWire(lineStatuses_.value(source.url).toString());
        lines.append(QVariantMap{
            {QStringLiteral("label"), liveLineLabel(source.label, i)},
            {QStringLiteral("selected"), i == currentSourceIndex_},
            {QStringLiteral("status"), status ? statusWireOf(*status) : QString()},
            {QStringLiteral("statusLabel"), status ? label(*status) : QString()},
        });
    }
    return lines;
}

int SourceSwitcherModel::lineCount() const {
    return channel_ ? int(channel_->sources.size()) : 0;
}

QVariantList SourceSwitcherModel::options() const {
    QVariantList options;
    for (int seconds : SourceSwitcherSettings::kTimeoutOptions) {
        const QString text = seconds == 0
                                 ? trId("m3u8.livePlayer.off")
                                 : trId("m3u8.livePlayer.seconds", {QString::number(seconds)});
        options.append(QVariantMap{{QStringLiteral("seconds"), seconds},
                                   {QStringLiteral("text"), text},
                                   {QStringLiteral("checked"), seconds == timeout_}});
    }
    return options;
}

bool SourceSwitcherModel::refreshRowShown() const {
    // Both are required: the status supplies the row's texts, and the refresh object supplies the
    // action.
    return status() && refresh_;
}

bool SourceSwitcherModel::refreshBusy() const {
    const PlaylistStatus* current = status();
    return refreshing_ || (current && current->isRefreshing);
}

QString SourceSwitcherModel::freshnessText() const {
    const PlaylistStatus* current = status();
    return current ? PlaylistFreshnessText::primary(*current,
                                                    LocaleSettings::instance().currentLocale())
                   : QString();
}

QString SourceSwitcherModel::statusDetail() const {
    const PlaylistStatus* current = status();
    if (!current)
        return {};
    // The adapter's error text may hold the playlist's address with its token.
    if (current->lastError)
        return trId("common.refreshFailed", {redactFreeText(*current->lastError)});
    return PlaylistFreshnessText::changed(*current, LocaleSettings::instance().currentLocale())
        .value_or(QString());
}

bool SourceSwitcherModel::statusDetailIsError() const {
    const PlaylistStatus* current = status();
    return current && current->lastError.has_value();
}

// Returning false hands the key on to the page. `handled` still returns true, so a key that has no
// effect at an edge is not passed on.
bool SourceSwitcherModel::handleKey(int key, bool autoRepeat) {
    if (autoRepeat)
        return false;
    const std::optional<SwitcherKey> switcherKey = switcherKeyOf(key);
    if (!switcherKey)
        return false;
    // The context is filled by position, so these values must stay in the order of
    // SwitcherKeyContext's fields.
    const SwitcherKeyEffect effect =
        switcherKeyEffect({zone_, currentSourceIndex_, lineCount(), panelOpen_,
                           refreshRowShown(), optionIndex_},
                          *switcherKey);
    switch (effect.kind) {
    case Kind::ignored:
        return false;
    case Kind::handled:
        break;
    case Kind::selectSource:
        // The current index is not touched here; the selection moves when the page sets
        // currentSourceIndex.
        emit sourceSelected(effect.value);
        break;
    case Kind::toZone:
        setZone(effect.zone);
        break;
    case Kind::togglePanel:
        setPanelOpen(!panelOpen_);
        // Only opening moves the focus. A key closes the panel this way from the settings zone
        // alone, so the focus is already on a control that stays visible.
        if (panelOpen_)
            focusOptions();
        break;
    case Kind::saveOption:
        // The index is in range because it starts at 0 and afterwards comes from
        // timeoutOptionIndexOf or from the clamped moves.
        saveTimeout(SourceSwitcherSettings::kTimeoutOptions[size_t(optionIndex_)]);
        break;
    case Kind::moveOption:
        if (effect.value != optionIndex_) {
            // optionIndex notifies through zoneChanged, so that signal is raised although the zone
            // stays the same.
            optionIndex_ = effect.value;
            emit zoneChanged();
        }
        break;
    case Kind::startRefresh:
        startRefresh();
        break;
    case Kind::toggleStats:
        tapStats();
        break;
    case Kind::focusOptions:
        focusOptions();
        break;
    }
    return true;
}

void SourceSwitcherModel::tapSource(int index) {
    emit sourceSelected(index);
}

void SourceSwitcherModel::tapSettings() {
    // Opening by pointer leaves the key focus where it was, unlike the select key, which moves it
    // to the options. Closing must free the focus from the panel's controls.
    setPanelOpen(!panelOpen_);
    if (!panelOpen_)
        leavePanelZones();
}

void SourceSwitcherModel::tapOption(int seconds) {
    saveTimeout(seconds);
}

void SourceSwitcherModel::tapRefresh() {
    // The button cannot be tapped while any refresh shows on it.
    if (refreshBusy())
        return;
    startRefresh();
}

void SourceSwitcherModel::tapStats() {
    // Sends the wanted value and leaves showStats_ alone, so the switch changes only if the page
    // sets it back.
    emit showStatsToggled(!showStats_);
}

int SourceSwitcherModel::buttonMinWidth(qreal windowWidth) const {
    return switcherButtonMinWidth(windowWidth);
}

int SourceSwitcherModel::buttonFontSize(qreal windowWidth) const {
    return switcherButtonFontSize(windowWidth);
}

void SourceSwitcherModel::setZone(SwitcherFocusZone zone) {
    if (zone == zone_)
        return;
    zone_ = zone;
    emit zoneChanged();
}

void SourceSwitcherModel::setPanelOpen(bool open) {
    if (open == panelOpen_)
        return;
    panelOpen_ = open;
    emit panelOpenChanged();
}

void SourceSwitcherModel::focusOptions() {
    // Starts on the timeout in force: 15 s puts the highlight on index 3. Index and zone are both
    // set before the one signal, so listeners see them together. It is raised even when the zone
    // was already timeoutOptions, because the index may differ.
    optionIndex_ = timeoutOptionIndexOf(timeout_);
    zone_ = SwitcherFocusZone::timeoutOptions;
    emit zoneChanged();
}

void SourceSwitcherModel::saveTimeout(int seconds) {
    // Not awaited: the timeout applies at once, the file follows.
    if (store_)
        spawn(store_->setInt(SourceSwitcherSettings::autoSwitchTimeoutKey, seconds),
              kSourceSwitcherModelTag);
    // The new value applies even without a store, in which case it is just not written. The page
    // is told last, when the panel is closed and the focus has moved, so its handler sees the
    // switcher in its final state.
    timeout_ = seconds;
    emit timeoutChanged();
    setPanelOpen(false);
    leavePanelZones();
    emit autoSwitchTimeoutChanged(seconds);
}

void SourceSwitcherModel::startRefresh() {
    // Only a refresh started here blocks another; the status's flag is not asked.
    if (!refresh_ || refreshing_)
        return;
    // The task starts running within this call, so refreshing_ is already true on return and a
    // second press is refused.
    spawn(runRefresh(refresh_), kSourceSwitcherModelTag);
}

// The refresh pointer is taken by value, so the coroutine keeps its own copy even if setRefresh
// replaces the member while it is suspended.
QCoro::Task<> SourceSwitcherModel::runRefresh(QPointer<LivePlaylistRefresh> refresh) {
    // The model may be destroyed while the reload is awaited, so members are reached only through
    // this guard afterwards.
    QPointer<SourceSwitcherModel> self(this);
    refreshing_ = true;
    emit refreshingChanged();
    // Holding the failure lets success and error share one cleanup. Without it a failed reload
    // would leave refreshing_ true, and startRefresh would refuse each later attempt.
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = refresh->run();
        co_await std::move(running);
    } catch (...) {
        // Cleared below, then handed on to the spawn that logs it.
        failure = std::current_exception();
    }
    if (self) {
        self->refreshing_ = false;
        emit self->refreshingChanged();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Settings is the zone to fall back on because its button stays when the panel closes. A focus on
// sources or settings is left as it is.
void SourceSwitcherModel::leavePanelZones() {
    // The keys cannot stay on controls that are no longer shown.
    if (zone_ == SwitcherFocusZone::timeoutOptions || zone_ == SwitcherFocusZone::refresh ||
        zone_ == SwitcherFocusZone::stats)
        setZone(SwitcherFocusZone::settings);
}

// Called when either half of the row is replaced. The options are the row's neighbour below, and
// setZone keeps the option index, whereas focusOptions would reset it.
void SourceSwitcherModel::leaveRefreshZoneWithoutRow() {
    if (zone_ == SwitcherFocusZone::refresh && !refreshRowShown())
        setZone(SwitcherFocusZone::timeoutOptions);
}

} // namespace kestro
