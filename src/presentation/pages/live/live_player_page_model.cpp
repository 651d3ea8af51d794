/*
 * Runs the live page: it holds the current channel, line and overlay, opens streams through the
 * player session, and feeds what the player reports to a failover controller whose decisions come
 * back through execute(). A tune goes from a user step or the restored channel through
 * playCurrentChannel() to openCurrent(), and a decision can loop back there with a continuing
 * attempt. start() has to run first, since it fills the services and makes the controller.
 * Coroutines and timer callbacks can outlast the page, so they hold a QPointer and test it and
 * disposed_ before going on.
 */
#include "presentation/pages/live/live_player_page_model.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "domain/audio_session/audio_session_binding.h"
#include "domain/audio_session/audio_session_providers.h"
#include "domain/audio_session/live_command.h"
#include "domain/audio_session/media_key_mapping.h"
#include "domain/epg/epg_providers.h"
#include "domain/epg/epg_service.h"
#include "domain/live/failover/failover_providers.h"
#include "domain/live/line_memory.h"
#include "domain/live/live_channel_aggregator.h"
#include "domain/playback/run/player_session.h"
#include "domain/player/foreground_tracker.h"
#include "domain/player/player_providers.h"
#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/live/live_stats_rows.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/playback/video_undecodable_notice.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"
#include "video/video/video_view_model.h"

namespace kestro {

namespace {

const QString kLivePlayerPageTag = QStringLiteral("LivePlayer");
const QString kLiveLineLogTag = QStringLiteral("LiveLine");
const QString kLiveCommandTag = QStringLiteral("Live");

constexpr std::chrono::milliseconds kControlsHideAfter{5000};
// Each step replaces the waiting timer, so a burst opens one stream: presses at 0, 100, 200 and
// 300 ms lead to a single open at 650 ms.
constexpr std::chrono::milliseconds kTuneDebounce{350};
constexpr std::chrono::milliseconds kNoticeFor{6000};
constexpr std::chrono::milliseconds kMonitorEvery{1000};
constexpr std::chrono::milliseconds kGuideTickEvery{30'000};
constexpr std::chrono::milliseconds kRevalidateEvery{300'000};

// An empty map becomes nullopt rather than an empty TextMap, so "no headers given" stays a state
// of its own; httpHeadersValue() turns it back into an empty map.
std::optional<TextMap> textMapOf(const QVariantMap& map) {
    if (map.isEmpty())
        return std::nullopt;
    TextMap headers;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        headers.insert(it.key(), it.value().toString());
    return headers;
}

// Keeps the order of groups and channels and drops none, because applyLatestPlaylist() uses the
// indexes that the reconciler returns directly on the real groups.
std::vector<ReconcileGroup> reconcileGroupsOf(const std::vector<LiveChannelGroup>& groups) {
    std::vector<ReconcileGroup> out;
    out.reserve(groups.size());
    for (const LiveChannelGroup& group : groups) {
        ReconcileGroup r{group.name, {}};
        r.channels.reserve(group.channels.size());
        for (const LiveChannel& channel : group.channels)
            r.channels.push_back({channel.name, channel.group, liveLineUrls(channel)});
        out.push_back(std::move(r));
    }
    return out;
}

// No status gives an empty string. The switch has no default, which lets a compiler warn when a
// status is added; the return after it serves a value outside the enum.
QString lineStatusName(const std::optional<LineStatusView>& status) {
    if (!status)
        return {};
    switch (*status) {
    case LineStatusView::unreachable:
        return QStringLiteral("unreachable");
    case LineStatusView::stalling:
        return QStringLiteral("stalling");
    case LineStatusView::dropped:
        return QStringLiteral("dropped");
    }
    return {};
}

} // namespace

LivePlayerPageModel::LivePlayerPageModel(QObject* parent) : QObject(parent) {
    // A timer factory is in place from construction on, so the page has one even when
    // setServices() is not called.
    services_.timers = qtCancellableTimers();
}

// dispose() does its work once, so an earlier explicit call and this one do not collide.
LivePlayerPageModel::~LivePlayerPageModel() { dispose(); }

// Giving services makes start() skip the registry as a whole, not just for the members that are
// set. The caller must therefore supply the session and the line health, which start() uses
// without a null check; preferences, guide, adapter lookup and audio session may be left out.
void LivePlayerPageModel::setServices(LivePlayerPageServices services) {
    services_ = std::move(services);
    services_.timers = orQtTimers(std::move(services_.timers));
    servicesGiven_ = true;
}

// A null list is replaced, so that groups_ can be dereferenced without a check everywhere else.
// flat_ points into the list and has to be rebuilt before anyone is told of the change.
void LivePlayerPageModel::setChannelGroupList(LiveChannelGroupList groups) {
    groups_ = groups ? std::move(groups) : makeLiveChannelGroupList();
    rebuildFlat();
    emit argumentsChanged();
}

// Without a source id the page neither restores nor saves the last channel, keeps no line memory
// and does not follow playlist updates.
void LivePlayerPageModel::setSourceId(const QString& id) {
    sourceId_ = id.isEmpty() ? std::nullopt : std::optional(id);
    emit argumentsChanged();
}

QVariant LivePlayerPageModel::channelGroupsValue() const { return QVariant::fromValue(groups_); }

void LivePlayerPageModel::setChannelGroups(const QVariant& groups) {
    setChannelGroupList(liveChannelGroupsFromVariant(groups));
}

// Takes a position in the flat list, not within the group. The value is also kept apart from
// channelIndex_, because loadLastChannel() later asks whether the page was opened at a position of
// its own.
void LivePlayerPageModel::setInitialChannelIndex(int index) {
    initialChannelIndex_ = index;
    channelIndex_ = index;
    emit argumentsChanged();
}

void LivePlayerPageModel::setInitialGroupIndex(int index) {
    initialGroupIndex_ = index;
    groupIndex_ = index;
    emit argumentsChanged();
}

QVariantMap LivePlayerPageModel::httpHeadersValue() const {
    return httpHeaders_ ? liveHeadersToVariant(*httpHeaders_) : QVariantMap{};
}

void LivePlayerPageModel::setHttpHeaders(const QVariantMap& headers) {
    httpHeaders_ = textMapOf(headers);
    emit argumentsChanged();
}

void LivePlayerPageModel::setEpgUrl(const QString& url) {
    epgUrl_ = url.isEmpty() ? std::nullopt : std::optional(url);
    emit argumentsChanged();
}

QVariant LivePlayerPageModel::playlistRevisionValue() const {
    return playlistRevision_ ? QVariant(*playlistRevision_) : QVariant();
}

void LivePlayerPageModel::setPlaylistRevision(const QVariant& revision) {
    playlistRevision_ =
        revision.isValid() && !revision.isNull() ? std::optional(revision.toLongLong()) : std::nullopt;
    emit argumentsChanged();
}

// ---- derived state

void LivePlayerPageModel::rebuild() {
    // The focus change is found by comparing with the owner at the last rebuild(), so code that
    // changes what owns the screen should end here rather than emit changed() by itself.
    const ScreenOwner owner = screenOwner();
    // The Retry button had the focus: the page takes it back once the panel goes.
    if (lastOwner_ == ScreenOwner::blockingRecovery && owner == ScreenOwner::playback)
        emit focusRequested();
    lastOwner_ = owner;
    emit changed();
}

// Lays the channels end to end in group order: with groups of 3 and 2 channels, the second group's
// first channel has flat index 3. The entries are pointers into *groups_ and dangle once that list
// is released, so this must follow each replacement of groups_.
void LivePlayerPageModel::rebuildFlat() {
    flat_.clear();
    for (const LiveChannelGroup& group : *groups_) {
        for (const LiveChannel& channel : group.channels)
            flat_.push_back(&channel);
    }
}

// An index out of range gives null instead of failing; callers rely on this when the list is
// empty.
const LiveChannel* LivePlayerPageModel::flatChannel(int index) const {
    return index >= 0 && index < int(flat_.size()) ? flat_[size_t(index)] : nullptr;
}

// detached_ is a copy of a channel that a playlist update removed while it was current, and it
// wins over the index until the user moves to another channel. The returned pointer is good only
// until groups_ or detached_ changes, so it must not be held across a co_await.
const LiveChannel* LivePlayerPageModel::currentChannel() const {
    return detached_ ? &*detached_ : flatChannel(channelIndex_);
}

// While a stream is opening, a tune or retry is waiting, or the page is paused, what the player
// reports may belong to a stream already left. Handlers drop such reports, or the controller would
// judge the wrong line by them.
bool LivePlayerPageModel::inputsGated() const {
    return opening_ || tuneTimer_ || retryTimer_ || paused_;
}

// Before start() there is neither session nor controller, and properties may be read that early;
// the answer is then no error.
bool LivePlayerPageModel::blockingError() const {
    if (!session_ || !controller_)
        return false;
    const PlayerState& state = session_->state();
    return liveBlockingError({state.error.has_value(), state.isBuffering, retryWait_,
                              autoSwitchSeconds_, controller_->isJudging(), inputsGated()});
}

ScreenOwner LivePlayerPageModel::screenOwner() const {
    return liveScreenOwner(overlay_, gaveUp_, streamEnded_, blockingError());
}

QString LivePlayerPageModel::overlayName() const {
    switch (overlay_) {
    case PlayerOverlayState::none:
        return QStringLiteral("none");
    case PlayerOverlayState::channelList:
        return QStringLiteral("channelList");
    case PlayerOverlayState::sourceSwitcher:
        return QStringLiteral("sourceSwitcher");
    case PlayerOverlayState::exitConfirm:
        return QStringLiteral("exitConfirm");
    }
    return {};
}

QString LivePlayerPageModel::channelName() const {
    const LiveChannel* channel = currentChannel();
    return channel ? channel->name : QString();
}

int LivePlayerPageModel::lineCount() const {
    const LiveChannel* channel = currentChannel();
    return channel ? int(channel->sourceCount()) : 0;
}

// Lines are counted from 1 on screen: lineIndex_ 0 of three lines passes "1" and "3" to the text.
QString LivePlayerPageModel::lineButtonText() const {
    return trId("m3u8.livePlayer.sourceIndex",
                {QString::number(lineIndex_ + 1), QString::number(lineCount())});
}

QString LivePlayerPageModel::lineBadge() const {
    const LiveChannel* channel = currentChannel();
    return channel && channel->hasMultipleSources() ? lineButtonText() : QString();
}

QString LivePlayerPageModel::nowTitle() const {
    return guide_.now ? guide_.now->title : QString();
}

QString LivePlayerPageModel::programmeLine() const {
    return guide_.now ? trId("m3u8.livePlayer.nowBadge") + QStringLiteral(" · ") + guide_.now->title
                      : QString();
}

// Both dimensions must be known before a label shows, though the label itself is made from the
// height alone.
QString LivePlayerPageModel::resolutionLabel() const {
    if (!session_)
        return {};
    const PlayerState& state = session_->state();
    if (!state.videoWidth || !state.videoHeight)
        return {};
    return liveResolutionLabel(*state.videoHeight);
}

QString LivePlayerPageModel::lineLabel(int index) const {
    const LiveChannel* channel = currentChannel();
    if (!channel)
        return liveLineLabel(std::nullopt, index);
    const LiveSource* line = channel->getSource(index);
    return liveLineLabel(line ? line->label : std::nullopt, index);
}

// During a wait the text names the line about to be tried. It is looked up by the attempt's URL in
// the current channel, since a playlist update may have moved that line to another position.
QString LivePlayerPageModel::reconnectText() const {
    const int index = retryAttempt_ ? liveLinePosition(currentChannel(), retryAttempt_->url,
                                                       retryAttempt_->lineIndex)
                                    : lineIndex_;
    return liveReconnectText(lineLabel(index), retryWait_);
}

// A retry wait has its own text, so the buffering display steps back for it and for anything else
// that owns the screen.
bool LivePlayerPageModel::bufferingShown() const {
    return session_ && screenOwner() == ScreenOwner::playback &&
           retryWait_ == LiveRetryWait::none && session_->state().isBuffering;
}

QString LivePlayerPageModel::bufferingText() const {
    const QString speed = session_ ? session_->state().formattedNetworkSpeed() : QString();
    return speed.isEmpty() ? trId("m3u8.livePlayer.connecting") : speed;
}

QString LivePlayerPageModel::blockingMessage() const {
    return streamEnded_ && !gaveUp_ ? trId("m3u8.livePlayer.streamStopped")
                                    : trId("m3u8.livePlayer.notResponding");
}

// The session's present error comes first; lastError_ keeps the last reported text for the time
// when the session no longer carries one. With neither, the detail is empty.
QString LivePlayerPageModel::blockingDetail() const {
    std::optional<QString> text = session_ ? session_->state().error : std::nullopt;
    if (!text)
        text = lastError_;
    if (!text || text->isEmpty())
        return {};
    // Engine and open errors can carry a token URL: redacted as every failure text is.
    const QString redacted =
        failureText(std::make_exception_ptr(std::runtime_error(text->toStdString())));
    // A leading type name means nothing to the viewer: "Exception: timed out" is shown as "timed
    // out".
    const QString plainPrefix = QStringLiteral("Exception: ");
    return redacted.startsWith(plainPrefix) ? redacted.mid(plainPrefix.size()) : redacted;
}

void LivePlayerPageModel::setShowStats(bool show) {
    if (show == showStats_)
        return;
    showStats_ = show;
    rebuild();
}

bool LivePlayerPageModel::statsShown() const {
    return showStats_ && screenOwner() == ScreenOwner::playback &&
           overlay_ == PlayerOverlayState::none;
}

QObject* LivePlayerPageModel::video() const { return video_.get(); }

QVariant LivePlayerPageModel::groupsValue() const { return QVariant::fromValue(groups_); }

QVariant LivePlayerPageModel::currentChannelValue() const {
    const LiveChannel* channel = currentChannel();
    return channel ? QVariant(channel->toVariant()) : QVariant();
}

QVariantMap LivePlayerPageModel::lineStatusNames() const {
    QVariantMap names;
    const LiveChannel* channel = currentChannel();
    // lineStatuses_ is refreshed by the monitor and can lag behind a channel change, so the loop
    // stops at the shorter of the two lists.
    for (size_t i = 0; channel && i < lineStatuses_.size() && i < channel->sources.size(); ++i) {
        if (lineStatuses_[i])
            names.insert(channel->sources[i].url, lineStatusName(lineStatuses_[i]));
    }
    return names;
}

QObject* LivePlayerPageModel::playlistStatus() const {
    return adapter_ ? &adapter_->statusNotifier() : nullptr;
}

QObject* LivePlayerPageModel::playlistRefresh() const { return refresh_.get(); }

std::optional<LineStatusView> LivePlayerPageModel::statusOfLine(const QString& url) const {
    return controller_ ? lineStatusOf(controller_->penaltyFor(url)) : std::nullopt;
}

QString LivePlayerPageModel::lineStatusFor(const QString& url) const {
    return lineStatusName(statusOfLine(url));
}

// The session's state describes this page's stream only while the page holds the lease. After
// another holder takes over, a verdict there says nothing about this line.
std::optional<VideoUndecodable> LivePlayerPageModel::leasedVideoUndecodable() const {
    if (!session_ || !session_->holds(lease_))
        return std::nullopt;
    return session_->state().videoUndecodable;
}

// The undecodable row goes first and does not depend on the controller. Line labels are looked up
// by index at the time of the call, so an index the channel no longer has gives no label.
std::vector<HudRow> LivePlayerPageModel::hudRows() const {
    std::vector<HudRow> rows;
    if (auto row = videoUndecodableHudRow(leasedVideoUndecodable()))
        rows.push_back(std::move(*row));
    if (!controller_)
        return rows;
    const LiveChannel* channel = currentChannel();
    std::vector<HudRow> live =
        liveStatsRows(controller_->hud(), [channel](int index) -> std::optional<QString> {
            const LiveSource* line = channel ? channel->getSource(index) : nullptr;
            return line ? line->label : std::nullopt;
        });
    rows.insert(rows.end(), std::make_move_iterator(live.begin()),
                std::make_move_iterator(live.end()));
    return rows;
}

// Needs session_, so it may be called only after start(). firstFrameGuard_ is part of the level
// because isPlaying can still describe the previous stream just after a new open.
PlaybackLevel LivePlayerPageModel::level() const {
    const PlayerState& state = session_->state();
    return livePlaybackLevel(state.isPlaying, state.isBuffering, firstFrameGuard_.passed);
}

// ---- creation and start-up

void LivePlayerPageModel::completeFromRegistry() {
    if (servicesGiven_)
        return;
    ProviderContainer& container = registryOf(this);
    ownedSession_ = std::make_unique<NotifierPlayerSession>(container.read(playerProvider));
    services_.session = ownedSession_.get();
    // Preferences, guide and sources are taken only when their providers exist, and the page does
    // without the feature otherwise. Player, line health and audio session are read outright, so
    // the registry must be able to supply them.
    if (container.exists(sharedPreferencesProvider))
        services_.preferences = &container.read(sharedPreferencesProvider);
    services_.health = &container.read(liveLineHealthProvider);
    if (container.exists(epgServiceProvider))
        services_.guide = &container.read(epgServiceProvider);
    if (container.exists(sourceManagerProvider)) {
        SourceManager* sources = &container.read(sourceManagerProvider);
        services_.adapterOf = [sources](QString id) { return sources->getAdapter(std::move(id)); };
    }
    services_.audioSession = &container.read(audioSessionControllerProvider);
}

// Runs once; later calls return at once. The services come first because session and health are
// used right below, and the controller must exist before startUp() is spawned, since a coroutine
// runs at once up to its first suspension.
void LivePlayerPageModel::start() {
    if (started_)
        return;
    started_ = true;
    completeFromRegistry();
    if (!services_.wallClock)
        services_.wallClock = [] { return Clock::instance().now(); };
    session_ = services_.session;
    LineHealthRegistry& health = *services_.health;
    controller_ = std::make_unique<LiveFailoverController>(
        health.clock(), health, [](const QString& line) { fileLog().info(kLiveLineLogTag, line); });
    // Full screen and orientations belong to a phone or TV; a desktop window keeps its state.
    startControlsHideTimer();
    QPointer<LivePlayerPageModel> self(this);
    foreground_ = std::make_unique<ForegroundTracker>(
        [self](bool active) {
            if (self)
                self->onForegroundChanged(active);
        },
        services_.window);
    spawn(startUp(), kLivePlayerPageTag);
}

// The order matters. The lease is needed by each open and stop, the line memory must exist before
// loadLastChannel() migrates into it, and the saved channel must be known before a start line is
// picked and opened.
QCoro::Task<> LivePlayerPageModel::startUp() {
    QPointer<LivePlayerPageModel> self(this);
    lease_ = session_->acquire();
    if (velune::VideoController* output = session_->videoController()) {
        video_ = std::make_unique<velune::VideoViewModel>(*output, velune::VideoDescription{});
        emit changed();
    }
    if (services_.preferences && sourceId_) {
        lineMemory_ = std::make_unique<LiveLineMemory>(*services_.preferences, *sourceId_,
                                                       services_.wallClock);
    }
    if (services_.preferences)
        autoSwitchSeconds_ = storedAutoSwitchTimeout(*services_.preferences);
    QCoro::Task<> restoring = loadLastChannel();
    co_await std::move(restoring);
    if (!self || disposed_)
        co_return;
    // Looked up after the wait, because loadLastChannel() may have moved channelIndex_.
    if (const LiveChannel* channel = currentChannel()) {
        lineIndex_ = startLineFor(*channel);
        rebuild();
    }
    emit focusRequested();
    spawn(session_->resetPageAudio(), kLivePlayerPageTag);
    spawn(session_->resetPageVideo(), kLivePlayerPageTag);
    activateAudioSession();
    // Listeners are connected before the first open, so that signals sent while it starts are not
    // lost.
    setupPlayerListeners();
    playCurrentChannel();
    monitorTimer_.start(services_.timers, kMonitorEvery, [self] {
        if (self)
            self->monitorTick();
    });
    spawn(attachPlaylistUpdates(), kLivePlayerPageTag);
}

// Finds the saved channel by name, so it survives a playlist whose order has changed. Without a
// source id, preferences or a saved name, the position given to the page stays.
QCoro::Task<> LivePlayerPageModel::loadLastChannel() {
    if (!sourceId_ || !services_.preferences)
        co_return;
    QPointer<LivePlayerPageModel> self(this);
    const std::optional<QString> saved =
        services_.preferences->getString(PreferenceKeys::iptvLastChannelName(*sourceId_));
    if (!saved)
        co_return;
    const std::optional<LiveChannelPosition> match = liveChannelNamed(*groups_, *saved);
    if (lineMemory_) {
        // A saved name that is no longer in the playlist is still migrated, with an empty list of
        // lines.
        const QStringList lines =
            match ? liveLineUrls(*flat_[size_t(match->flatIndex)]) : QStringList{};
        QCoro::Task<> migrating = lineMemory_->migrateLegacy(*saved, lines);
        co_await std::move(migrating);
    }
    // The saved channel applies only when both initial indexes are 0. A page opened on, say, flat
    // index 12 keeps that channel, though the migration above has run all the same.
    if (!self || disposed_ || !match || initialChannelIndex_ != 0 || initialGroupIndex_ != 0)
        co_return;
    channelIndex_ = match->flatIndex;
    groupIndex_ = match->groupIndex;
    rebuild();
}

// Stores the name and group in two separate writes that nobody waits for. It does not test
// disposed_, so dispose() can still use it as its last step.
void LivePlayerPageModel::saveLastChannel() {
    const LiveChannel* channel = currentChannel();
    if (!sourceId_ || !channel || !services_.preferences)
        return;
    spawn(services_.preferences->setString(PreferenceKeys::iptvLastChannelName(*sourceId_),
                                           channel->name),
          kLivePlayerPageTag);
    spawn(services_.preferences->setString(PreferenceKeys::iptvLastGroupName(*sourceId_),
                                           channel->group),
          kLivePlayerPageTag);
}

std::optional<QString> LivePlayerPageModel::recallFor(const LiveChannel& channel) const {
    return lineMemory_ ? lineMemory_->recall(channel.name, liveLineUrls(channel)) : std::nullopt;
}

// Besides returning the line it leaves the reason for the pick in startVia_, which the next new
// tune hands to beginTune() and clears. A call is therefore meant to be followed by a tune of the
// same channel.
int LivePlayerPageModel::startLineFor(const LiveChannel& channel) {
    const LinePick pick =
        pickStartLine(*services_.health, recallFor(channel), liveLineUrls(channel));
    startVia_ = pick.via;
    return pick.lineIndex;
}

// ---- opening

void LivePlayerPageModel::playCurrentChannel(std::optional<LiveAttempt> continuation) {
    spawn(openCurrent(std::move(continuation)), kLivePlayerPageTag);
}

// Without a continuation this starts a new tune and clears what the last one left behind. With
// one, it carries on an attempt the controller has already made, so recovery state and the tune's
// history stay. In both cases a tune still waiting in tuneTimer_ is replaced by this open.
QCoro::Task<> LivePlayerPageModel::openCurrent(std::optional<LiveAttempt> continuation) {
    QPointer<LivePlayerPageModel> self(this);
    tuneTimer_.reset();
    const LiveChannel* channel = currentChannel();
    if (!channel || channel->sources.empty()) {
        // With nothing to play, the running tune is closed in the controller as well; otherwise it
        // would go on judging a line that no one opens.
        opening_ = false;
        controller_->endTune(QStringLiteral("left"));
        co_return;
    }
    syncAudioSession();
    LiveAttempt attempt;
    if (continuation) {
        attempt = *continuation;
    } else {
        resetRecoveryState();
        paused_ = false;
        rebuild();
        attempt = controller_->beginTune(autoSwitchSeconds_, channel->name, lineIndex_,
                                         manualLine_, recallFor(*channel), liveLineUrls(*channel),
                                         startVia_);
        // Both notes describe how this one tune was chosen. They are used up here, so that the
        // next tune does not inherit them.
        manualLine_ = false;
        startVia_.reset();
    }
    // The number marks the newest open. If this call takes 7 and a channel change takes 8 during
    // the wait, the check after the await sees 7 != 8 and returns without touching opening_, which
    // by then belongs to the newer call. pauseLive() raises the number for the same effect.
    const int seq = ++openSeq_;
    opening_ = true;
    // The controller must accept the attempt before anything is sent to the player; on a refusal
    // opening_ goes back at once, or inputsGated() would stay true.
    if (!controller_->attemptOpening(attempt.id)) {
        opening_ = false;
        co_return;
    }
    // Armed before open() starts, so that buffering changes during the open already count for the
    // new stream. The guard is told whether the player is buffering at this moment.
    firstFrameGuard_.arm(session_->state().isBuffering);
    const std::optional<TextMap> headers = liveOpenHeaders(httpHeaders_, *channel, attempt.url);
    // Kept by value: a playlist update may replace the groups while the open runs.
    const LiveChannel opened = *channel;
    std::optional<QString> error;
    try {
        QCoro::Task<PlayerOpenOutcome> opening =
            session_->open(attempt.url, lease_, opened.name, PlaybackTlsPolicy::legacyUnverified,
                           headers, true);
        co_await std::move(opening);
    } catch (const std::exception& e) {
        // The controller decides what a thrown open means for the line.
        error = QString::fromUtf8(e.what());
    }
    if (!self || disposed_ || seq != openSeq_)
        co_return;
    opening_ = false;
    // A returned open is not yet a picture: the controller goes on judging the line by levels and
    // ticks. Only a thrown open is reported to it here, and its decisions may start the next open
    // straight away.
    if (!error) {
        showControlsBriefly();
        // A playlist update during the open may have given the channel a new guide id, so the
        // current entry is preferred and the copy serves when there is none.
        const LiveChannel* now = currentChannel();
        spawn(loadEpg(now ? *now : opened), kLivePlayerPageTag);
    } else {
        execute(controller_->onPlayerError(QStringLiteral("open() threw: ") + *error));
    }
    rebuild();
}

// ---- decisions

void LivePlayerPageModel::execute(const LiveDecisions& decisions) {
    if (disposed_)
        return;
    // Acting on one decision emits signals and can start an open, and a handler may dispose of or
    // delete the page. Both tests are therefore repeated before each further decision.
    QPointer<LivePlayerPageModel> self(this);
    for (const LiveEvent& decision : decisions) {
        if (!self || disposed_)
            return;
        std::visit(
            [this, &decision](const auto& d) {
                using D = std::decay_t<decltype(d)>;
                // Read anew for each decision, since an earlier one may have changed what is
                // current.
                const LiveChannel* channel = currentChannel();
                if constexpr (std::is_same_v<D, StayOnLine>) {
                    announce(decision);
                } else if constexpr (std::is_same_v<D, LineStable>) {
                    // An automatically chosen line gets into the memory here, once it has proved
                    // stable; a line the user picked is already stored at its first frame.
                    if (lineMemory_ && channel)
                        spawn(lineMemory_->remember(channel->name, d.manualLine, d.url,
                                                    liveLineUrls(*channel)),
                              kLivePlayerPageTag);
                } else if constexpr (std::is_same_v<D, FirstFrame>) {
                    if (retryWait_ != LiveRetryWait::none) {
                        retryWait_ = LiveRetryWait::none;
                        rebuild();
                    }
                    saveLastChannel();
                    const std::optional<LiveAttempt> attempt = controller_->currentAttempt();
                    // The return ends the handling of this decision only; the loop goes on with
                    // the next one.
                    if (!d.manualLine || !attempt || attempt->url.isEmpty())
                        return;
                    // A line whose picture cannot be decoded is not remembered as the pick.
                    if (services_.health->isUndecodable(attempt->url))
                        return;
                    if (lineMemory_ && channel)
                        spawn(lineMemory_->remember(channel->name, true, attempt->url,
                                                    liveLineUrls(*channel)),
                              kLivePlayerPageTag);
                } else if constexpr (std::is_same_v<D, GiveUp>) {
                    // The flag is set before terminalStop(), whose rebuild() works out from it who
                    // owns the screen.
                    gaveUp_ = true;
                    terminalStop();
                } else if constexpr (std::is_same_v<D, StreamEndedIdle>) {
                    streamEnded_ = true;
                    terminalStop();
                } else if constexpr (std::is_same_v<D, RetryAfterBackoff>) {
                    // A positive deadRound selects the dead-line wait, with deadRound 0 the wait
                    // for a line that played; the two differ in the text shown.
                    waitFor(d.deadRound > 0 ? LiveRetryWait::backoffDead
                                            : LiveRetryWait::backoffPlayed,
                            d.attempt, d.delay);
                } else if constexpr (std::is_same_v<D, ReopenSameLine>) {
                    waitFor(LiveRetryWait::inPlace, d.attempt, d.delay);
                } else if constexpr (std::is_same_v<D, SwitchLine>) {
                    // A pending retry belongs to the line being left and must not fire later.
                    // lineIndex_ moves before announce(), which reads it for the notice, and the
                    // attempt is passed on so that openCurrent() continues this tune instead of
                    // starting another.
                    retryTimer_.reset();
                    retryWait_ = LiveRetryWait::none;
                    lineIndex_ = d.attempt.lineIndex;
                    rebuild();
                    announce(decision);
                    playCurrentChannel(d.attempt);
                }
            },
            decision);
    }
}

// Once retryTimer_ is set, inputsGated() holds, so late reports of the failed stream cannot start
// a second recovery. The attempt is captured by value because resetRecoveryState() may clear
// retryAttempt_ during the wait.
void LivePlayerPageModel::waitFor(LiveRetryWait wait, const LiveAttempt& attempt,
                                  LiveDuration delay) {
    QPointer<LivePlayerPageModel> self(this);
    retryWait_ = wait;
    retryAttempt_ = attempt;
    rebuild();
    retryTimer_ = services_.timers(std::chrono::duration_cast<std::chrono::milliseconds>(delay),
                                   [self, attempt] {
                                       if (self)
                                           self->continueAttempt(attempt);
                                   });
}

// Stops the stream but keeps the lease, so that a retry or a channel change can open again without
// acquiring one.
void LivePlayerPageModel::terminalStop() {
    retryWait_ = LiveRetryWait::none;
    rebuild();
    spawn(session_->stop(lease_), kLivePlayerPageTag);
}

// Leaves paused_, lineIndex_ and manualLine_ alone, and does not rebuild: each caller still has
// state of its own to set and rebuilds after that.
void LivePlayerPageModel::resetRecoveryState() {
    retryTimer_.reset();
    retryWait_ = LiveRetryWait::none;
    retryAttempt_.reset();
    lastError_.reset();
    gaveUp_ = false;
    streamEnded_ = false;
}

void LivePlayerPageModel::continueAttempt(const LiveAttempt& attempt) {
    retryTimer_.reset();
    if (disposed_)
        return;
    // A wait whose attempt the controller has left behind opens nothing.
    const std::optional<LiveAttempt> current = controller_->currentAttempt();
    if (!current || current->id != attempt.id)
        return;
    // The playlist may have changed during the wait, so the position is found again by URL before
    // opening; lineIndex_ then matches the stream that plays.
    const int position = liveLinePosition(currentChannel(), attempt.url, attempt.lineIndex);
    if (position != lineIndex_) {
        lineIndex_ = position;
        rebuild();
    }
    playCurrentChannel(attempt);
}

// ---- player listeners and the monitor

void LivePlayerPageModel::setupPlayerListeners() {
    // Old connections go first, so that running this twice does not deliver each signal twice.
    for (const auto& connection : playerConnections_)
        disconnect(connection);
    playerConnections_.clear();
    playerConnections_.push_back(
        connect(session_, &PlayerSession::playRefused, this, [this] { onPlayRefused(); }));
    playerConnections_.push_back(connect(session_, &PlayerSession::ended, this,
                                         [this](const PlaybackEndSignal&) { onStreamDeath(); }));
    playerConnections_.push_back(connect(session_, &PlayerSession::interrupted, this,
                                         [this](const PlaybackEndSignal&) { onStreamDeath(); }));
    playerConnections_.push_back(
        connect(session_, &PlayerSession::playbackError, this, [this](const QString& text) {
            if (disposed_ || inputsGated())
                return;
            // Kept before the controller acts, because its decision may bring up the recovery
            // panel, which shows this text.
            lastError_ = text;
            execute(controller_->onPlayerError(text));
        }));
    playerConnections_.push_back(connect(session_, &PlayerSession::bufferingChanges, this,
                                         [this](bool buffering) { onBuffering(buffering); }));
    playerConnections_.push_back(
        connect(session_, &PlayerSession::stateChanged, this, [this] { onStateChanged(); }));
    // The present state is the baseline: onStateChanged() then reacts only to what differs from
    // it, not to values left from before the page.
    const PlayerState& state = session_->state();
    lastPlaying_ = state.isPlaying;
    lastBuffering_ = state.isBuffering;
    lastVerdict_ = state.videoUndecodable;
}

void LivePlayerPageModel::onBuffering(bool buffering) {
    if (disposed_)
        return;
    // Every change counts: a state read could miss the rise the new file's start makes.
    firstFrameGuard_.observeBuffering(buffering);
    // The guard above has to see changes even while inputs are gated, since the rise it waits for
    // can come during the open. Only the report to the controller is held back. It uses the value
    // from the signal, not the one in the state.
    if (!inputsGated()) {
        execute(controller_->onLevel(livePlaybackLevel(session_->state().isPlaying, buffering,
                                                       firstFrameGuard_.passed)));
    }
}

// Reports a level only when playing or buffering has changed. The last values are stored even
// while inputs are gated, so a change in that time is not reported afterwards; the monitor's next
// tick passes on the level as it is then.
void LivePlayerPageModel::onStateChanged() {
    if (disposed_)
        return;
    const PlayerState& state = session_->state();
    const bool pairChanged = state.isPlaying != lastPlaying_ || state.isBuffering != lastBuffering_;
    lastPlaying_ = state.isPlaying;
    lastBuffering_ = state.isBuffering;
    if (pairChanged && !inputsGated())
        execute(controller_->onLevel(level()));
    fileEndCheck();
    if (state.videoUndecodable != lastVerdict_) {
        lastVerdict_ = state.videoUndecodable;
        // Queued, so that the check runs after the present signal has been delivered: a verdict
        // can end in a line switch and a new open, which should not happen in the middle of a
        // state change.
        QMetaObject::invokeMethod(this, [this] { checkVideoVerdict(); }, Qt::QueuedConnection);
    }
    emit changed();
}

// Ending, interruption and a file-end error all lead here, since a live stream has no regular end:
// for the controller each means that the line has stopped.
void LivePlayerPageModel::onStreamDeath() {
    if (disposed_ || inputsGated())
        return;
    execute(controller_->onEndOfStream());
}

// Called from state changes and from the monitor, so fileEndHandled_ makes one error count once
// and is reset when the session clears the error. An error seen while inputs are gated is not
// marked, and a later call can still act on it.
void LivePlayerPageModel::fileEndCheck() {
    const std::optional<FileEndError>& error = session_->state().fileEndError;
    if (!error) {
        fileEndHandled_ = false;
        return;
    }
    if (fileEndHandled_ || inputsGated())
        return;
    fileEndHandled_ = true;
    fileLog().info(kLivePlayerPageTag,
                   QStringLiteral("mpv ended the line with an error: ") + error->toString());
    onStreamDeath();
}

// Passes the player's view of whether the picture can be decoded on to the controller, at most
// once per attempt for a bad verdict.
void LivePlayerPageModel::checkVideoVerdict() {
    if (disposed_ || inputsGated() || !session_->holds(lease_))
        return;
    const std::optional<LiveAttempt> attempt = controller_->currentAttempt();
    const PlayerState& state = session_->state();
    // Right after a switch the state may still describe the former stream; the URL ties the
    // verdict to the attempt under way.
    if (!attempt || state.currentMediaUrl != attempt->url)
        return;
    const int attemptId = attempt->id;
    if (!state.videoUndecodable) {
        // A missing verdict proves nothing until frames have been seen. The other case is an
        // attempt that was reported as undecodable and has lost its verdict since; once the
        // controller accepts that, the mark goes and a new verdict could be reported again.
        if (session_->videoFramesSeen() || verdictAttemptId_ == attemptId) {
            if (controller_->onVideoDecodes())
                verdictAttemptId_.reset();
        }
        return;
    }
    if (verdictAttemptId_ == attemptId || !controller_->takesVideoVerdict())
        return;
    verdictAttemptId_ = attemptId;
    const QString verdict = state.videoUndecodable->toString();
    fileLog().info(kLivePlayerPageTag,
                   QStringLiteral("no decoder for the line's picture (mpv's verdict): ") + verdict);
    const LiveChannel* channel = currentChannel();
    if (lineMemory_ && channel) {
        // The channel's memory is dropped only if it points at this very line; a different
        // remembered line stays.
        const std::optional<LineMemoryEntry> entry = lineMemory_->entryFor(channel->name);
        if (entry && entry->url == attempt->url)
            spawn(lineMemory_->forget(channel->name), kLivePlayerPageTag);
    }
    execute(controller_->onVideoUndecodable(verdict));
}

void LivePlayerPageModel::monitorTick() {
    if (disposed_)
        return;
    // The two checks in front of the tick can start a wait or an open. The gate is tested after
    // them, so the tick does not judge a stream that has just been given up.
    refreshLineStatusIfShown();
    fileEndCheck();
    checkVideoVerdict();
    if (!inputsGated())
        execute(controller_->onTick(level(), session_->cacheBufferingState()));
}

// Line penalties are polled while the switcher shows, and the result is compared with the last
// one, so an unchanged second costs no rebuild. When another overlay or none is up, the list is
// emptied and the next opening starts from fresh values.
void LivePlayerPageModel::refreshLineStatusIfShown() {
    if (overlay_ != PlayerOverlayState::sourceSwitcher) {
        lineStatuses_.clear();
        return;
    }
    std::vector<std::optional<LineStatusView>> statuses;
    if (const LiveChannel* channel = currentChannel()) {
        for (const LiveSource& line : channel->sources)
            statuses.push_back(statusOfLine(line.url));
    }
    if (statuses != lineStatuses_) {
        lineStatuses_ = std::move(statuses);
        rebuild();
    }
}

// ---- pause, resume, retry, refusal

void LivePlayerPageModel::pauseLive() {
    if (paused_ || !controller_)
        return;
    // Read before endTune(), since it describes the tune that ends there. resumeLive() gives it
    // back, so that a line picked by hand is still treated as such after the pause.
    const bool manual = controller_->hud().manual;
    tuneTimer_.reset();
    retryTimer_.reset();
    controller_->endTune(QStringLiteral("paused"));
    saveLastChannel();
    // Makes an open still under way drop its result when it returns; otherwise it would show the
    // controls and load the guide on a paused page.
    ++openSeq_;
    opening_ = false;
    resetRecoveryState();
    paused_ = true;
    pausedOnManualLine_ = manual;
    rebuild();
    spawn(session_->stop(lease_, true), kLivePlayerPageTag);
    showControlsBriefly();
}

// Pausing stops the stream, so this is a new tune on the same channel and line rather than a
// continuation from the paused position.
void LivePlayerPageModel::resumeLive() {
    if (!paused_)
        return;
    paused_ = false;
    rebuild();
    manualLine_ = pausedOnManualLine_;
    playCurrentChannel();
}

void LivePlayerPageModel::retryNow() {
    if (!controller_)
        return;
    const LiveChannel* channel = currentChannel();
    // The health entries go before startLineFor() reads them, or the failures that led to this
    // retry would still weigh on the pick.
    if (channel)
        services_.health->clear(liveLineUrls(*channel));
    resetRecoveryState();
    if (channel)
        lineIndex_ = startLineFor(*channel);
    rebuild();
    manualLine_ = false;
    emit focusRequested();
    playCurrentChannel();
}

// Tested against the lease, because the refusal may concern another holder of the session. It is
// not held back by inputsGated(), so a refusal during an open is handled too, and the page ends up
// paused.
void LivePlayerPageModel::onPlayRefused() {
    if (disposed_ || !session_->holds(lease_))
        return;
    pauseLive();
    showNotice(trId("player.audioBusy"));
}

// ---- navigation

void LivePlayerPageModel::userTuned() {
    // Ends the old tune at once, although the new one may wait for the debounce. The old stream is
    // not stopped here and can run on until the next open.
    resetRecoveryState();
    paused_ = false;
    controller_->endTune(QStringLiteral("retune"));
}

// The channel must already be set, since the line is picked from currentChannel(). Any earlier
// manual choice is dropped along with the old channel.
void LivePlayerPageModel::tuneToStartLine() {
    userTuned();
    const LiveChannel* channel = currentChannel();
    lineIndex_ = channel ? startLineFor(*channel) : 0;
    manualLine_ = false;
}

// While tuneTimer_ is set, inputsGated() holds, so the stream still running cannot trigger
// failover for the channel just chosen. The delayed open reads the channel and line when it fires,
// not when it was scheduled.
void LivePlayerPageModel::scheduleTune() {
    QPointer<LivePlayerPageModel> self(this);
    tuneTimer_ = services_.timers(kTuneDebounce, [self] {
        if (!self || self->disposed_)
            return;
        self->tuneTimer_.reset();
        self->playCurrentChannel();
    });
}

void LivePlayerPageModel::stepChannel(int delta) {
    if (flat_.empty() || !controller_)
        return;
    // Stepping leaves a removed channel behind and counts from the position the last
    // reconciliation gave it.
    detached_.reset();
    const int count = int(flat_.size());
    // The remainder keeps the sign in C++, hence the second addition: from index 0 of 10 channels,
    // a step of -1 gives -1, then 9. From index 9 a step of 1 gives 10, then 0.
    channelIndex_ = ((channelIndex_ + delta) % count + count) % count;
    // The group is found by name, and the first match wins; if no group has that name, groupIndex_
    // keeps its value.
    const QString& group = flat_[size_t(channelIndex_)]->group;
    for (int g = 0; g < int(groups_->size()); ++g) {
        if ((*groups_)[size_t(g)].name == group) {
            groupIndex_ = g;
            break;
        }
    }
    tuneToStartLine();
    rebuild();
    scheduleTune();
}

void LivePlayerPageModel::nextChannel() { stepChannel(1); }

void LivePlayerPageModel::previousChannel() { stepChannel(-1); }

// Does nothing on a channel with a single line, so the running stream is not reopened for it.
void LivePlayerPageModel::stepSource(int delta) {
    const LiveChannel* channel = currentChannel();
    if (!channel || !channel->hasMultipleSources() || !controller_)
        return;
    userTuned();
    const int count = int(channel->sourceCount());
    lineIndex_ = (lineIndex_ + delta + count) % count;
    manualLine_ = true;
    rebuild();
    scheduleTune();
}

void LivePlayerPageModel::nextSource() { stepSource(1); }

void LivePlayerPageModel::previousSource() { stepSource(-1); }

// Takes the line as given, so the caller must pass a valid index. overlay_ is left alone to keep
// the switcher open, and the debounce lets the user move through several lines before one is
// opened.
void LivePlayerPageModel::selectSourceKeepMenu(int line) {
    if (!controller_)
        return;
    userTuned();
    lineIndex_ = line;
    manualLine_ = true;
    rebuild();
    scheduleTune();
}

// A choice from the list is final, so it opens without the debounce; openCurrent() also discards a
// tune still waiting from earlier steps. The position within the group is turned into a flat
// index, which is what channelIndex_ holds.
void LivePlayerPageModel::selectChannel(int group, int indexInGroup) {
    if (!controller_)
        return;
    detached_.reset();
    groupIndex_ = group;
    channelIndex_ = liveFlatIndex(*groups_, group, indexInGroup);
    tuneToStartLine();
    overlay_ = PlayerOverlayState::none;
    rebuild();
    playCurrentChannel();
}

// The field serves the next beginTune(), while the direct call makes the new time count for the
// tune already running. Nothing is written to the preferences here.
void LivePlayerPageModel::setAutoSwitchTimeout(int seconds) {
    autoSwitchSeconds_ = seconds;
    rebuild();
    if (controller_)
        controller_->setAutoSwitchSeconds(seconds);
}

// ---- notices

void LivePlayerPageModel::showNotice(const QString& text) {
    // A new notice replaces both text and timer and so gets its full time: one shown at 0 s and
    // another at 4 s leave the second on screen until 10 s.
    QPointer<LivePlayerPageModel> self(this);
    notice_ = text;
    rebuild();
    noticeTimer_ = services_.timers(kNoticeFor, [self] {
        if (!self || self->disposed_)
            return;
        self->noticeTimer_.reset();
        self->notice_.reset();
        self->rebuild();
    });
}

// Not each decision has a text, and without one the present notice stays. The text is built with
// lineIndex_ as it is now, so callers move it first.
void LivePlayerPageModel::announce(const LiveEvent& decision) {
    if (!currentChannel())
        return;
    if (const std::optional<QString> text =
            liveFailoverNotice(decision, lineIndex_, [this](int i) { return lineLabel(i); }))
        showNotice(*text);
}

// ---- screen: controls, overlays, keys, touch

void LivePlayerPageModel::showControlsBriefly() {
    controlsVisible_ = true;
    rebuild();
    startControlsHideTimer();
}

void LivePlayerPageModel::startControlsHideTimer() {
    QPointer<LivePlayerPageModel> self(this);
    controlsTimer_ = services_.timers(kControlsHideAfter, [self] {
        if (!self || self->disposed_)
            return;
        self->controlsTimer_.reset();
        // The controls stay up behind these two overlays. The timer is not set again here; a later
        // showControlsBriefly() starts a new countdown.
        if (self->overlay_ == PlayerOverlayState::channelList ||
            self->overlay_ == PlayerOverlayState::sourceSwitcher)
            return;
        self->controlsVisible_ = false;
        self->rebuild();
    });
}

void LivePlayerPageModel::openChannelList() {
    overlay_ = PlayerOverlayState::channelList;
    rebuild();
    showControlsBriefly();
}

void LivePlayerPageModel::openSourceSwitcher() {
    overlay_ = PlayerOverlayState::sourceSwitcher;
    rebuild();
    showControlsBriefly();
}

void LivePlayerPageModel::closeOverlay() {
    if (overlay_ == PlayerOverlayState::none)
        return;
    overlay_ = PlayerOverlayState::none;
    rebuild();
}

void LivePlayerPageModel::titleBarTapped() {
    if (overlay_ == PlayerOverlayState::none)
        openChannelList();
}

// Back closes whatever overlay is up, and with none it asks for confirmation. Two presses in a row
// therefore open and close the question; leaving itself goes through exitPlayer(), after which the
// key does nothing.
void LivePlayerPageModel::handleBackKey() {
    if (exiting_)
        return;
    switch (overlay_) {
    case PlayerOverlayState::exitConfirm:
    case PlayerOverlayState::sourceSwitcher:
    case PlayerOverlayState::channelList:
        // The page's QML offers the key to the channel list first.
        overlay_ = PlayerOverlayState::none;
        break;
    case PlayerOverlayState::none:
        overlay_ = PlayerOverlayState::exitConfirm;
        break;
    }
    rebuild();
}

bool LivePlayerPageModel::isBackKey(int key) const { return TVRemoteKeys::isBackKey(key); }

bool LivePlayerPageModel::handleKey(int key, int modifiers, bool pressed, bool autoRepeat) {
    // Media keys are offered first, and before releases are sorted out, so that the mapping sees
    // both halves of a key press.
    const QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, key,
                          Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QPointer<LivePlayerPageModel> self(this);
    if (dispatchMediaKey(event, [self](const MediaCommand& command) {
            if (self)
                self->onMediaCommand(command);
        }))
        return true;
    if (!pressed)
        return false;
    if (TVRemoteKeys::isBackKey(key)) {
        handleBackKey();
        return true;
    }
    const ScreenOwner owner = screenOwner();
    // When something else owns the screen, the key is left unhandled so that the focused item
    // there can take it.
    if (owner != ScreenOwner::playback && owner != ScreenOwner::blockingRecovery)
        return false;
    if (TVRemoteKeys::isSelectKey(key)) {
        // The recovery panel is asked about first, so select means retry there, resume on a paused
        // page, and the channel list otherwise.
        if (owner == ScreenOwner::blockingRecovery)
            retryNow();
        else if (paused_)
            resumeLive();
        else
            openChannelList();
        return true;
    }
    // A held arrow key keeps stepping through its repeats; the debounce holds the open back until
    // they stop.
    switch (key) {
    case Qt::Key_Up:
        previousChannel();
        return true;
    case Qt::Key_Down:
        nextChannel();
        return true;
    case Qt::Key_Left:
        previousSource();
        return true;
    case Qt::Key_Right:
        nextSource();
        return true;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        openSourceSwitcher();
        return true;
    case Qt::Key_Info:
        if (owner != ScreenOwner::playback)
            return false;
        setShowStats(!showStats_);
        return true;
    default:
        return false;
    }
}

// Works from the top layer down: a tap closes an overlay, else resumes a paused page, else acts on
// the controls. With the controls hidden, the first tap shows them and a second one before they
// hide opens the channel list.
void LivePlayerPageModel::tap() {
    if (overlay_ != PlayerOverlayState::none) {
        closeOverlay();
        return;
    }
    if (paused_) {
        resumeLive();
        showControlsBriefly();
        return;
    }
    if (controlsVisible_)
        openChannelList();
    showControlsBriefly();
}

void LivePlayerPageModel::panStart() { panStarted_ = true; }

void LivePlayerPageModel::panEnd(double vx, double vy) {
    // The flag is cleared even when the swipe is then ignored, so that an end without its own
    // start cannot use a leftover one.
    const bool started = std::exchange(panStarted_, false);
    if (overlay_ == PlayerOverlayState::channelList ||
        overlay_ == PlayerOverlayState::sourceSwitcher || !started)
        return;
    switch (liveSwipeOf(vx, vy)) {
    case LiveSwipe::nextChannel:
        nextChannel();
        break;
    case LiveSwipe::previousChannel:
        previousChannel();
        break;
    case LiveSwipe::nextSource:
        nextSource();
        break;
    case LiveSwipe::previousSource:
        previousSource();
        break;
    case LiveSwipe::none:
        break;
    }
}

void LivePlayerPageModel::onMediaCommand(const MediaCommand& command) {
    if (disposed_)
        return;
    // The same command can mean different things, such as retry on the recovery panel or resume
    // when paused, so the page's state goes along with it. Commands that resolve to nothing are
    // not logged.
    const LiveCommandContext context{paused_, screenOwner() == ScreenOwner::blockingRecovery,
                                     overlay_ != PlayerOverlayState::none};
    const LiveAction action = resolveLiveCommand(command, context);
    if (action == LiveAction::ignore)
        return;
    fileLog().info(kLiveCommandTag, command.toString() + QStringLiteral(" -> ") + toName(action));
    switch (action) {
    case LiveAction::previousChannel:
        previousChannel();
        break;
    case LiveAction::nextChannel:
        nextChannel();
        break;
    case LiveAction::retry:
        retryNow();
        break;
    case LiveAction::resume:
        resumeLive();
        break;
    case LiveAction::pause:
        pauseLive();
        break;
    case LiveAction::ignore:
        break;
    }
}

// ---- lifecycle

void LivePlayerPageModel::onForegroundChanged(bool foreground) {
    if (disposed_ || !controller_)
        return;
    // Coming back also refreshes a stale playlist before the controller resumes its judging. Going
    // away saves the channel at once, because a system may end a background app without running
    // dispose().
    if (foreground) {
        if (adapter_)
            spawn(adapter_->revalidateIfStale(), kLivePlayerPageTag);
        execute(controller_->onResumed());
    } else {
        saveLastChannel();
        controller_->onBackgrounded();
    }
}

// ---- media session

void LivePlayerPageModel::activateAudioSession() {
    if (!services_.audioSession)
        return;
    audioSession_ = std::make_unique<AudioSessionBinding>(*services_.audioSession);
    QPointer<LivePlayerPageModel> self(this);
    const LiveChannel* channel = currentChannel();
    const QString programme = nowTitle();
    audioSession_->activate({true, true, false},
                            liveSessionMetadata(channel ? channel->name : QString(),
                                                channel ? channel->group : QString(), programme),
                            [self](const MediaCommand& command) {
                                if (self)
                                    self->onMediaCommand(command);
                            });
}

void LivePlayerPageModel::syncAudioSession() {
    if (!audioSession_)
        return;
    const LiveChannel* channel = currentChannel();
    // The guide may still hold the former channel's programme while the lookup for the new one
    // runs. Its title is used only if name and guide id match, so the media session does not pair
    // a channel with a foreign programme.
    const bool guideOfChannel =
        channel && guideKey_ == std::pair(channel->name, channel->tvgId) && guide_.now;
    audioSession_->update(liveSessionMetadata(channel ? channel->name : QString(),
                                              channel ? channel->group : QString(),
                                              guideOfChannel ? guide_.now->title : QString()));
}

// ---- guide

QCoro::Task<> LivePlayerPageModel::loadEpg(LiveChannel channel) {
    if (disposed_ || !services_.guide)
        co_return;
    QPointer<LivePlayerPageModel> self(this);
    const std::pair<QString, std::optional<QString>> key{channel.name, channel.tvgId};
    // A new channel clears the old programme at once, while a repeated lookup for the same one
    // keeps it on screen until the answer comes.
    if (guideKey_ != key) {
        guideKey_ = key;
        guide_ = EpgNowNext{};
        rebuild();
        syncAudioSession();
    }
    QCoro::Task<EpgNowNext> looking = services_.guide->nowNext(channel.name, channel.tvgId, epgUrl_);
    EpgNowNext answer = co_await std::move(looking);
    // A slow answer for a channel already left finds another key here and is dropped.
    if (!self || disposed_ || guideKey_ != key)
        co_return;
    guide_ = std::move(answer);
    rebuild();
    syncAudioSession();
    startEpgTicker();
}

void LivePlayerPageModel::startEpgTicker() {
    // The old ticker goes first, so an empty guide leaves none running. It is started only after
    // loadEpg() has found a guide service, which is why guideTick() uses it without a check.
    guideTicker_.cancel();
    if (!guide_.isNotEmpty())
        return;
    QPointer<LivePlayerPageModel> self(this);
    guideTicker_.start(services_.timers, kGuideTickEvery, [self] {
        if (!self || self->disposed_ || !self->guideKey_)
            return;
        spawn(self->guideTick(*self->guideKey_), kLivePlayerPageTag);
    });
}

QCoro::Task<> LivePlayerPageModel::guideTick(std::pair<QString, std::optional<QString>> key) {
    QPointer<LivePlayerPageModel> self(this);
    QCoro::Task<EpgNowNext> looking = services_.guide->nowNext(key.first, key.second, epgUrl_);
    EpgNowNext answer = co_await std::move(looking);
    if (!self || disposed_ || guideKey_ != key)
        co_return;
    const auto titleOf = [](const std::optional<EpgProgramme>& p) {
        return p ? std::optional(p->title) : std::nullopt;
    };
    // Compared by title, so a tick that finds the same two programmes causes neither a rebuild nor
    // a media session update.
    if (titleOf(answer.now) == titleOf(guide_.now) && titleOf(answer.next) == titleOf(guide_.next))
        co_return;
    guide_ = std::move(answer);
    rebuild();
    syncAudioSession();
}

// ---- playlist updates

QCoro::Task<> LivePlayerPageModel::attachPlaylistUpdates() {
    if (!sourceId_ || !services_.adapterOf)
        co_return;
    QPointer<LivePlayerPageModel> self(this);
    std::shared_ptr<SourceAdapter> found;
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> looking = services_.adapterOf(*sourceId_);
        found = co_await std::move(looking);
    } catch (const std::exception& e) {
        // Without its adapter the page simply does not follow the playlist.
        fileLog().info(kLivePlayerPageTag,
                       QStringLiteral("no playlist updates: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Other kinds of source fail the cast and direct streams are turned away: the page then simply
    // keeps the groups it was given.
    auto adapter = std::dynamic_pointer_cast<M3u8Adapter>(found);
    if (!self || disposed_ || !adapter || adapter->isDirectStream())
        co_return;
    adapter_ = adapter;
    refresh_ = std::make_unique<LivePlaylistRefresh>([self]() -> QCoro::Task<> {
        // The refresh helper may call this when the page is gone and still needs a task to wait
        // for, so it gets one that is already finished.
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->refreshPlaylistNow();
    });
    // The given revision tells which playlist the page's groups came from. Without one, the
    // adapter's present revision is taken as already shown.
    appliedRevision_ = playlistRevision_.value_or(adapter->revision());
    playlistSubscription_ = connect(&adapter->playlistUpdates(),
                                    &M3u8PlaylistUpdates::playlistCommitted, this,
                                    [this](const M3u8Playlist&) {
                                        // A refresh started by the page shows its own result, so
                                        // the update it causes is applied without a second notice.
                                        if (!disposed_)
                                            applyLatestPlaylist(!refreshing_);
                                    });
    // Catches a playlist committed between the making of the page's groups and the subscription
    // above; no signal would come for that one.
    applyLatestPlaylist(false);
    revalidateTimer_.start(services_.timers, kRevalidateEvery, [self] {
        if (self && !self->disposed_ && self->adapter_)
            spawn(self->adapter_->revalidateIfStale(), kLivePlayerPageTag);
    });
    rebuild();
}

void LivePlayerPageModel::applyLatestPlaylist(bool announce) {
    if (!adapter_)
        return;
    const std::optional<M3u8Playlist> playlist = adapter_->playlist();
    if (!playlist || adapter_->revision() == appliedRevision_)
        return;
    // Marked as applied before the groups are checked, so a playlist that yields no groups leaves
    // the present channels in place and is not worked through again.
    appliedRevision_ = adapter_->revision();
    std::vector<LiveChannelGroup> groups =
        LiveChannelAggregator::aggregate(playlist->groups, playlist->channels);
    if (groups.empty())
        return;
    const std::optional<QString> newEpgUrl =
        playlist->epgUrl && !playlist->epgUrl->isEmpty() ? playlist->epgUrl : std::nullopt;
    if (newEpgUrl && services_.guide) {
        std::vector<GuideChannel> channels;
        for (const LiveChannelGroup& group : groups) {
            for (const LiveChannel& channel : group.channels)
                channels.push_back({channel.name, channel.tvgId});
        }
        services_.guide->registerChannels(*newEpgUrl, std::move(channels));
    }
    const std::optional<QString> oldEpgUrl = epgUrl_;
    // Copied by value, because the pointer goes into the list that is replaced below, and the copy
    // may have to live on as detached_.
    const std::optional<LiveChannel> old =
        currentChannel() ? std::optional(*currentChannel()) : std::nullopt;
    const std::optional<ReconcileChannel> oldRec =
        old ? std::optional(ReconcileChannel{old->name, old->group, liveLineUrls(*old)})
            : std::nullopt;
    const LivePlaylistReconciliation rec = LivePlaylistReconciler::reconcile(
        oldRec, lineIndex_, reconcileGroupsOf(groups), channelIndex_);

    groups_ = makeLiveChannelGroupList(std::move(groups));
    epgUrl_ = newEpgUrl;
    rebuildFlat();
    groupIndex_ = rec.groupIndex;
    channelIndex_ = rec.channelIndex;
    if (rec.found) {
        lineIndex_ = rec.lineIndex;
        detached_.reset();
    } else {
        // The channel is gone from the playlist but keeps its name and lines as a copy, so the
        // stream plays on and its recovery still has lines to try.
        detached_ = old;
    }
    rebuild();

    const LiveChannel* now = currentChannel();
    // With a tune waiting, the coming beginTune() hands over the new lines itself. Otherwise the
    // controller is told where the line it is trying now stands, which need not be the line in
    // rec.
    if (rec.found && now && !tuneTimer_) {
        const std::optional<LiveAttempt> attempt = controller_->currentAttempt();
        const int position =
            attempt ? liveLinePosition(now, attempt->url, rec.lineIndex) : rec.lineIndex;
        controller_->onLinesChanged(liveLineUrls(*now), position);
    }
    // An open or a waiting tune loads the guide when it is done. Here it is reloaded only if the
    // guide address, the channel's name or its guide id has changed.
    if (now && !opening_ && !tuneTimer_) {
        const bool sameKey = guideKey_ == std::pair(now->name, now->tvgId);
        if (oldEpgUrl != epgUrl_ || !sameKey)
            spawn(loadEpg(*now), kLivePlayerPageTag);
    }
    if (announce) {
        showNotice(rec.found || !old ? trId("m3u8.refresh.channelListUpdated")
                                     : trId("m3u8.refresh.currentChannelGone"));
    }
}

void LivePlayerPageModel::refreshPlaylist() {
    if (adapter_)
        spawn(refreshPlaylistNow(), kLivePlayerPageTag);
}

QCoro::Task<> LivePlayerPageModel::refreshPlaylistNow() {
    if (!adapter_)
        co_return;
    QPointer<LivePlayerPageModel> self(this);
    refreshing_ = true;
    // A reference of its own keeps the adapter alive across the wait, even if the page goes away
    // meanwhile.
    const std::shared_ptr<M3u8Adapter> adapter = adapter_;
    std::exception_ptr failure;
    RefreshResult result;
    try {
        QCoro::Task<RefreshResult> refreshing = adapter->refresh();
        result = co_await std::move(refreshing);
    } catch (...) {
        // Shown as "Refresh failed: …"; the playlist stays as it was.
        failure = std::current_exception();
    }
    if (!self || disposed_)
        co_return;
    if (failure) {
        refreshing_ = false;
        showNotice(trId("common.refreshFailed", {failureText(failure)}));
        co_return;
    }
    if (result.outcome != RefreshOutcome::updated) {
        showNotice(trId("m3u8.refresh.playlistUnchanged"));
        refreshing_ = false;
        co_return;
    }
    QString text = trId("m3u8.refresh.playlistUpdated", {QString::number(result.previousCount.value_or(0)),
                                                         QString::number(result.count.value_or(0))});
    // Does nothing if the commit signal has already applied this revision. It has to come before
    // the test of detached_, which it may set.
    applyLatestPlaylist(false);
    if (detached_)
        text += u'\n' + trId("m3u8.refresh.currentChannelGone");
    refreshing_ = false;
    showNotice(text);
}

// ---- leaving

void LivePlayerPageModel::exitPlayer() {
    if (exiting_)
        return;
    exiting_ = true;
    spawn(runExit(), kLivePlayerPageTag);
}

// Releases the lease if there is one and otherwise just stops the session. leaveRequested comes
// only after that has finished, so the page is not closed while its stream is still being stopped;
// a page disposed of in the meantime sends nothing.
QCoro::Task<> LivePlayerPageModel::runExit() {
    QPointer<LivePlayerPageModel> self(this);
    if (audioSession_)
        audioSession_->detach();
    QCoro::Task<> stopping =
        lease_ && session_ ? session_->release(*lease_)
                           : (session_ ? session_->stop(std::nullopt) : []() -> QCoro::Task<> {
                                 co_return;
                             }());
    if (audioSession_) {
        QCoro::Task<> releasing = audioSession_->release(std::move(stopping));
        co_await std::move(releasing);
    } else {
        co_await std::move(stopping);
    }
    if (self && !disposed_)
        emit leaveRequested();
}

void LivePlayerPageModel::dispose() {
    if (disposed_)
        return;
    // Set first, so that callbacks set off by the steps below return early instead of starting new
    // work.
    disposed_ = true;
    controlsTimer_.reset();
    monitorTimer_.cancel();
    tuneTimer_.reset();
    retryTimer_.reset();
    guideTicker_.cancel();
    revalidateTimer_.cancel();
    noticeTimer_.reset();
    disconnect(playlistSubscription_);
    for (const auto& connection : playerConnections_)
        disconnect(connection);
    playerConnections_.clear();
    if (lease_ && session_) {
        // A destructor cannot wait for a coroutine, so the release is spawned and finishes by
        // itself.
        QCoro::Task<> releasing = session_->release(*lease_);
        if (audioSession_)
            spawn(audioSession_->release(std::move(releasing)), kLivePlayerPageTag);
        else
            spawn(std::move(releasing), kLivePlayerPageTag);
    }
    if (controller_)
        controller_->endTune(QStringLiteral("left"));
    foreground_.reset();
    // The groups are still alive here, so the channel that was current when the page closed can be
    // stored for the next start.
    saveLastChannel();
}

} // namespace kestro
