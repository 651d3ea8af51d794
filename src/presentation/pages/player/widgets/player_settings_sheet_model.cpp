/*
 * Backs the player's settings sheet: it holds the page's fit, rotation, statistics and orientation
 * values and reads the rest live from the queue, the subtitle style and two process-wide switches.
 * The set methods take a value and announce a change; the pick and toggle methods answer a tap,
 * adding haptics and a signal or a call that passes the choice on. open connects the queue and the
 * style, and close undoes that. Work on the switches is asynchronous and ends in rebuildAfter,
 * which tells the sheet to read them again.
 */
#include "presentation/pages/player/widgets/player_settings_sheet_model.h"

#include <QPointer>

#include "core/device/cinema_haptics.h"
#include "core/localization/texts.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/player/video_fit_mode.h"
#include "domain/subtitle/subtitle_effects.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/subtitle_style.h"
#include "domain/subtitle/texture_libass.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// A repeat mode's index here is the number the sheet uses for it. repeatLabels lists its texts in
// the same order, and the bounds of 3 in repeatMode and pickRepeat must follow this array's
// length.
constexpr RepeatMode kRepeatModes[] = {RepeatMode::off, RepeatMode::one, RepeatMode::all};

// The texture output is in use: the session tells the switch so when it starts the canvas.
bool textureOutput() { return TextureLibassSwitch::instance().hostCapable(); }

FlagDecision textureDecision() { return TextureCanvasGate::decide(true); }

} // namespace

PlayerSettingsSheetModel::PlayerSettingsSheetModel(QObject* parent) : QObject(parent) {}

PlayerSettingsSheetModel::~PlayerSettingsSheetModel() { close(); }

void PlayerSettingsSheetModel::setFitMode(int mode) {
    if (mode < 0 || mode >= int(kVideoFitModes.size()) || mode == fitMode_)
        return;
    fitMode_ = mode;
    emit changed();
}

void PlayerSettingsSheetModel::setQuarterTurns(int turns) {
    if (turns == quarterTurns_)
        return;
    // C++ keeps the sign in a remainder, hence the added 4: -1 becomes 3 and 5 becomes 1.
    quarterTurns_ = ((turns % 4) + 4) % 4;
    emit changed();
}

void PlayerSettingsSheetModel::setShowStats(bool show) {
    if (show == showStats_)
        return;
    showStats_ = show;
    emit changed();
}

void PlayerSettingsSheetModel::setIsLandscape(bool landscape) {
    if (landscape == isLandscape_)
        return;
    isLandscape_ = landscape;
    emit changed();
}

QStringList PlayerSettingsSheetModel::fitLabels() const {
    return {trId("player.aspectRatio.auto"),      trId("player.aspectRatio.fit"),
            trId("player.aspectRatio.cover"),     trId("player.aspectRatio.stretch"),
            trId("player.aspectRatio.ratio16x9"), trId("player.aspectRatio.ratio4x3")};
}

QStringList PlayerSettingsSheetModel::repeatLabels() const {
    return {trId("player.repeatMode.off"), trId("player.repeatMode.one"),
            trId("player.repeatMode.all")};
}

int PlayerSettingsSheetModel::repeatMode() const {
    // queue_ is null until the first open(); index 0, off, stands in for it.
    if (!queue_)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (kRepeatModes[i] == queue_->state().repeatMode)
            return i;
    }
    return 0;
}

QString PlayerSettingsSheetModel::styleSummary() const {
    // Before the first open() there is no style holder, so the summary describes the default
    // style.
    return subtitleStyleSummary(style_ ? style_->state() : SubtitleStyle{});
}

bool PlayerSettingsSheetModel::showsTextureRows() const { return textureOutput(); }

bool PlayerSettingsSheetModel::textureOn() const { return textureDecision().on; }

QString PlayerSettingsSheetModel::textureNote() const {
    switch (TextureLibassSwitch::instance().offNote(textureDecision())) {
    case TextureLibassOffNote::none:
        return {};
    case TextureLibassOffNote::reverted:
        return trId("player.textureSubtitles.offAfterProblem");
    case TextureLibassOffNote::stalled:
        return trId("player.textureSubtitles.offUnresponsive");
    case TextureLibassOffNote::slow:
        return trId("player.textureSubtitles.offSlow");
    case TextureLibassOffNote::remote:
        return trId("player.textureSubtitles.offByRemote");
    }
    return {};
}

bool PlayerSettingsSheetModel::effectsSimplified() const {
    return SubtitleEffectsSwitch::instance().simplified();
}

QString PlayerSettingsSheetModel::effectsNote() const {
    // The order sets which note wins: with the texture off, the note on app-drawn subtitles hides
    // the other two, and heldOverUser goes before byRemote.
    if (!textureDecision().on)
        return trId("player.subtitleEffects.appDrawnNote");
    const SubtitleEffectsSwitch& effects = SubtitleEffectsSwitch::instance();
    if (effects.heldOverUser())
        return trId("player.subtitleEffects.heldOverUser");
    if (effects.byRemote())
        return trId("player.subtitleEffects.byRemote");
    return {};
}

void PlayerSettingsSheetModel::open() {
    // A second open() would connect everything twice and send each change twice.
    if (open_)
        return;
    open_ = true;
    ProviderContainer& container = registryOf(this);
    queue_ = &container.read(playQueueProvider);
    style_ = &container.read(subtitleStyleProvider);
    connections_.push_back(
        connect(queue_, &NotifierBase::changed, this, &PlayerSettingsSheetModel::changed));
    connections_.push_back(
        connect(style_, &NotifierBase::changed, this, &PlayerSettingsSheetModel::changed));
    emit changed();
    SubtitleEffectsSwitch& effects = SubtitleEffectsSwitch::instance();
    // The switch is loaded only when that hasn't happened and the user has made no choice; the
    // sheet meanwhile shows the switch's present state.
    if (!effects.isLoaded() && effects.userChoice() == UserChoice::unset) {
        // The future is a by-value parameter, so the coroutine keeps its own copy and needs
        // nothing from open() once that has returned.
        auto loading = [](SharedFuture<void> loaded) -> QCoro::Task<> { co_await loaded; };
        spawn(rebuildAfter(loading(effects.load())), QStringLiteral("PlayerSettingsSheet"));
    }
}

// queue_ and style_ are kept, so the getters go on answering; only the change signals stop.
// Clearing open_ also silences a rebuildAfter that is still waiting.
void PlayerSettingsSheetModel::close() {
    open_ = false;
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
}

QCoro::Task<> PlayerSettingsSheetModel::rebuildAfter(QCoro::Task<> work) {
    // The sheet may be destroyed while the work is awaited. The guard has to be tested before
    // open_, which is itself a member of this object.
    QPointer<PlayerSettingsSheetModel> self(this);
    co_await std::move(work);
    if (self && open_)
        emit switchesChanged();
}

void PlayerSettingsSheetModel::pickFit(int mode) {
    if (mode < 0 || mode >= int(kVideoFitModes.size()))
        return;
    CinemaHaptics::selection();
    // The setter ignores an equal mode, but fitModeChosen is sent for it all the same. The value
    // is stored first, so handlers already read the new one.
    setFitMode(mode);
    emit fitModeChosen(mode);
}

void PlayerSettingsSheetModel::pickRepeat(int mode) {
    if (mode < 0 || mode >= 3 || !queue_)
        return;
    CinemaHaptics::selection();
    // Nothing is stored here: repeatMode() reads the choice back from the queue.
    queue_->setRepeatMode(kRepeatModes[mode]);
}

void PlayerSettingsSheetModel::pickRotation(int turns) {
    // Unlike setQuarterTurns, which wraps any number, a pick outside 0 to 3 is dropped.
    if (turns < 0 || turns > 3)
        return;
    CinemaHaptics::selection();
    setQuarterTurns(turns);
    // Passed on even when equal; the page ignores a rotation it already has.
    emit rotationChosen(turns);
}

void PlayerSettingsSheetModel::pickOrientation(bool landscape) {
    // An equal orientation must stop here, since orientationToggled carries no value and would be
    // taken for another toggle.
    if (landscape == isLandscape_)
        return;
    CinemaHaptics::selection();
    setIsLandscape(landscape);
    emit orientationToggled();
}

void PlayerSettingsSheetModel::toggleStats() {
    CinemaHaptics::selection();
    setShowStats(!showStats_);
    // showStats_ has already been flipped by the setter, so the signal carries the new value.
    emit showStatsChosen(showStats_);
}

void PlayerSettingsSheetModel::toggleTexture() {
    CinemaHaptics::selection();
    // switchesChanged follows only when the switch has finished taking the choice, and only if the
    // sheet is still open.
    spawn(rebuildAfter(TextureLibassSwitch::instance().setUserChoice(
              TextureCanvasGate::toggleTarget(textureOutput()))),
          QStringLiteral("PlayerSettingsSheet"));
}

void PlayerSettingsSheetModel::toggleEffects() {
    CinemaHaptics::selection();
    // Loading is awaited first because toggleTarget() depends on the switch's state, which a load
    // may still change. The lambda captures nothing, so the coroutine can outlive both this call
    // and the sheet, and the choice is still made if the sheet goes away meanwhile.
    auto toggling = []() -> QCoro::Task<> {
        const SharedFuture<void> loaded = SubtitleEffectsSwitch::instance().load();
        co_await loaded;
        SubtitleEffectsSwitch& effects = SubtitleEffectsSwitch::instance();
        QCoro::Task<> choosing = effects.setUserChoice(effects.toggleTarget());
        co_await std::move(choosing);
    };
    spawn(rebuildAfter(toggling()), QStringLiteral("PlayerSettingsSheet"));
}

} // namespace kestro
