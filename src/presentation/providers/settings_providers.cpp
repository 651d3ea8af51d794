/*
 * Keeps user preferences, danmaku options and the favourites layout in observable holders seeded
 * from the preferences store, and works out when the skip prompts are due. Two write orders are in
 * use: SettingsNotifier awaits the store before it publishes, while the danmaku and favourites
 * holders publish first. A change to one field of a record goes through copyWith, so the other
 * fields carry over. ResumePlaybackNotifier follows SettingsNotifier through its change signal,
 * and SkipController touches no store. The providers at the end build each holder from a
 * container.
 */
#include "presentation/providers/settings_providers.h"

#include <QPointer>

#include "core/localization/app_locale.h"
#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// Writes that the danmaku holders start after publishing and never await; a failure is
// reported under this tag and the new value stays in memory for this run.
const QString kUnawaitedWriteTag = QStringLiteral("SettingsState");

// Takes the task by value and moves it into spawn, so the caller has nothing left to await and
// returns at once. No caller learns of a failure.
void writeInBackground(QCoro::Task<> write) {
    spawn(std::move(write), kUnawaitedWriteTag);
}

// Each key falls back on its own: with nothing stored resumePlayback becomes true, with a stored
// false it stays false, and neither case affects the other fields. The fallbacks come from a
// default-made AppSettings, so the default values are written down in one place only.
AppSettings storedSettings(const PreferencesStore& store) {
    const AppSettings defaults;
    AppSettings settings;
    settings.resumePlayback =
        store.getBool(SettingsKeys::resumePlayback).value_or(defaults.resumePlayback);
    settings.defaultPlaybackSpeed =
        store.getDouble(SettingsKeys::defaultPlaybackSpeed).value_or(defaults.defaultPlaybackSpeed);
    // Has no default to fall back on: an absent key leaves the optional empty, which is the same
    // state that removing the key produces.
    settings.preferredSubtitleLanguage = store.getString(SettingsKeys::defaultSubtitleLanguage);
    settings.autoSkipIntro =
        store.getBool(SettingsKeys::autoSkipIntro).value_or(defaults.autoSkipIntro);
    settings.autoSkipCredits =
        store.getBool(SettingsKeys::autoSkipCredits).value_or(defaults.autoSkipCredits);
    settings.longPressSpeedBoostEnabled = store.getBool(SettingsKeys::longPressSpeedBoostEnabled)
                                              .value_or(defaults.longPressSpeedBoostEnabled);
    settings.longPressSpeedBoostMultiplier =
        store.getDouble(SettingsKeys::longPressSpeedBoostMultiplier)
            .value_or(defaults.longPressSpeedBoostMultiplier);
    settings.tvUseSystemIme =
        store.getBool(SettingsKeys::tvUseSystemIme).value_or(defaults.tvUseSystemIme);
    return settings;
}

// Works like storedSettings, with the fallbacks taken from a default-made DanmakuDisplayConfig. A
// changed default there reaches only users who have no stored value for that key.
DanmakuDisplayConfig storedDisplayConfig(const PreferencesStore& store) {
    const DanmakuDisplayConfig defaults;
    DanmakuDisplayConfig config;
    config.opacity = store.getDouble(SettingsKeys::danmakuOpacity).value_or(defaults.opacity);
    config.fontScale = store.getDouble(SettingsKeys::danmakuFontScale).value_or(defaults.fontScale);
    config.speed = store.getDouble(SettingsKeys::danmakuSpeed).value_or(defaults.speed);
    config.displayArea =
        store.getDouble(SettingsKeys::danmakuDisplayArea).value_or(defaults.displayArea);
    config.showScrolling =
        store.getBool(SettingsKeys::danmakuShowScrolling).value_or(defaults.showScrolling);
    config.showTop = store.getBool(SettingsKeys::danmakuShowTop).value_or(defaults.showTop);
    config.showBottom =
        store.getBool(SettingsKeys::danmakuShowBottom).value_or(defaults.showBottom);
    config.avoidSubtitles =
        store.getBool(SettingsKeys::danmakuAvoidSubtitles).value_or(defaults.avoidSubtitles);
    return config;
}

} // namespace

// ---- AppSettings and SettingsNotifier

AppSettings AppSettings::copyWith(const AppSettingsChanges& changes) const {
    // Starting from a full copy means that a field without a counterpart in the changes keeps its
    // value.
    AppSettings next = *this;
    next.resumePlayback = changes.resumePlayback.value_or(resumePlayback);
    next.defaultPlaybackSpeed = changes.defaultPlaybackSpeed.value_or(defaultPlaybackSpeed);
    // An empty optional already means "keep", so it cannot also mean "remove"; the separate flag
    // does that and is tested first. With "en" set, empty changes keep "en", a given "de" replaces
    // it, and the flag leaves it empty even if "de" is given too.
    if (changes.clearSubtitleLanguage)
        next.preferredSubtitleLanguage.reset();
    else if (changes.preferredSubtitleLanguage)
        next.preferredSubtitleLanguage = changes.preferredSubtitleLanguage;
    next.autoSkipIntro = changes.autoSkipIntro.value_or(autoSkipIntro);
    next.autoSkipCredits = changes.autoSkipCredits.value_or(autoSkipCredits);
    next.longPressSpeedBoostEnabled =
        changes.longPressSpeedBoostEnabled.value_or(longPressSpeedBoostEnabled);
    next.longPressSpeedBoostMultiplier =
        changes.longPressSpeedBoostMultiplier.value_or(longPressSpeedBoostMultiplier);
    next.tvUseSystemIme = changes.tvUseSystemIme.value_or(tvUseSystemIme);
    return next;
}

SettingsNotifier::SettingsNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<AppSettings>(AppSettings{}, parent), store_(store) {
    // Runs inside the constructor, so the stored values are in place before outside code can
    // connect to the notifier or read its state.
    publish(storedSettings(store_));
}

QCoro::Task<> SettingsNotifier::setResumePlayback(bool value) {
    // The notifier can be destroyed while the write is suspended. QPointer turns null when that
    // happens, so the check after the await keeps the coroutine from touching a dead object. The
    // other setters of this class rely on the same guard.
    QPointer<SettingsNotifier> self(this);
    co_await store_.setBool(SettingsKeys::resumePlayback, value);
    // A failed write throws out of the co_await, so this point is reached only after success. The
    // state is read here and not before the await, so a change that another setter published in
    // the meantime is kept.
    if (self)
        publish(state().copyWith({.resumePlayback = value}));
}

QCoro::Task<> SettingsNotifier::setDefaultPlaybackSpeed(double value) {
    QPointer<SettingsNotifier> self(this);
    co_await store_.setDouble(SettingsKeys::defaultPlaybackSpeed, value);
    if (self)
        publish(state().copyWith({.defaultPlaybackSpeed = value}));
}

QCoro::Task<> SettingsNotifier::setPreferredSubtitleLanguage(std::optional<QString> language) {
    QPointer<SettingsNotifier> self(this);
    // No language is stored as an absent key, not as an empty string, so storedSettings reads it
    // back as an empty optional.
    if (language)
        co_await store_.setString(SettingsKeys::defaultSubtitleLanguage, *language);
    else
        co_await store_.remove(SettingsKeys::defaultSubtitleLanguage);
    // The clear flag is the inverse of having a language. For an empty language, copyWith would
    // otherwise see nothing to change and keep the old one.
    if (self)
        publish(state().copyWith(
            {.preferredSubtitleLanguage = language, .clearSubtitleLanguage = !language}));
}

QCoro::Task<> SettingsNotifier::setAutoSkipIntro(bool value) {
    QPointer<SettingsNotifier> self(this);
    co_await store_.setBool(SettingsKeys::autoSkipIntro, value);
    if (self)
        publish(state().copyWith({.autoSkipIntro = value}));
}

QCoro::Task<> SettingsNotifier::setAutoSkipCredits(bool value) {
    QPointer<SettingsNotifier> self(this);
    co_await store_.setBool(SettingsKeys::autoSkipCredits, value);
    if (self)
        publish(state().copyWith({.autoSkipCredits = value}));
}

QCoro::Task<> SettingsNotifier::setLongPressSpeedBoostEnabled(bool value) {
    QPointer<SettingsNotifier> self(this);
    co_await store_.setBool(SettingsKeys::longPressSpeedBoostEnabled, value);
    if (self)
        publish(state().copyWith({.longPressSpeedBoostEnabled = value}));
}

// Independent of the enabled flag: switching the boost off and on again leaves the multiplier as
// it was.
QCoro::Task<> SettingsNotifier::setLongPressSpeedBoostMultiplier(double value) {
    QPointer<SettingsNotifier> self(this);
    co_await store_.setDouble(SettingsKeys::longPressSpeedBoostMultiplier, value);
    if (self)
        publish(state().copyWith({.longPressSpeedBoostMultiplier = value}));
}

// The base is seeded from the current settings, so the flag is right before the first change
// signal arrives.
ResumePlaybackNotifier::ResumePlaybackNotifier(SettingsNotifier& settings, QObject* parent)
    : Notifier<bool>(settings.state().resumePlayback, parent) {
    // The signal fires for the settings as a whole, so this also runs when another field changed.
    // Passing this as the context object ends the connection when the follower is destroyed; the
    // captured reference is used only while the settings object itself is emitting.
    connect(&settings, &NotifierBase::changed, this,
            [this, &settings] { publish(settings.state().resumePlayback); });
}

// ---- danmaku holders

bool systemLanguageIsChinese() {
    // Evaluated anew at each call, so the answer follows the device languages reported at that
    // moment.
    return AppLocaleUtils::fromDeviceLanguages(LocaleSettings::deviceLanguages()) == AppLocale::zh;
}

DanmakuEnabledNotifier::DanmakuEnabledNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<bool>(false, parent), store_(store) {
    // The argument of value_or is evaluated even when the key is stored, but a stored choice wins:
    // a stored false stays off on a Chinese device. The language-based default is not written
    // back, so it remains a default until set() is called.
    publish(store_.getBool(SettingsKeys::danmakuEnabled).value_or(systemLanguageIsChinese()));
}

void DanmakuEnabledNotifier::set(bool enabled) {
    publish(enabled);
    writeInBackground(store_.setBool(SettingsKeys::danmakuEnabled, enabled));
}

bool DanmakuEnabledNotifier::needsLanguageConfirmation() const {
    // Tested before the stored acknowledgement, so a Chinese device needs no confirmation whatever
    // the store holds. On other devices the answer is true until the acknowledgement is stored as
    // true.
    if (systemLanguageIsChinese())
        return false;
    return !store_.getBool(SettingsKeys::danmakuLangNoticeAck).value_or(false);
}

// Changes only the stored acknowledgement; the enabled flag is neither published nor written here,
// so switching comments on takes a separate set(true).
void DanmakuEnabledNotifier::markLanguageNoticeAcknowledged() {
    writeInBackground(store_.setBool(SettingsKeys::danmakuLangNoticeAck, true));
}

DanmakuDisplayConfigNotifier::DanmakuDisplayConfigNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<DanmakuDisplayConfig>(DanmakuDisplayConfig{}, parent), store_(store) {
    publish(storedDisplayConfig(store_));
}

// This setter and those below write only their own key, so changing one option leaves the stored
// values of the others untouched.
void DanmakuDisplayConfigNotifier::setOpacity(double value) {
    publish(state().copyWith({.opacity = value}));
    writeInBackground(store_.setDouble(SettingsKeys::danmakuOpacity, value));
}

void DanmakuDisplayConfigNotifier::setFontScale(double value) {
    publish(state().copyWith({.fontScale = value}));
    writeInBackground(store_.setDouble(SettingsKeys::danmakuFontScale, value));
}

void DanmakuDisplayConfigNotifier::setSpeed(double value) {
    publish(state().copyWith({.speed = value}));
    writeInBackground(store_.setDouble(SettingsKeys::danmakuSpeed, value));
}

void DanmakuDisplayConfigNotifier::setDisplayArea(double value) {
    publish(state().copyWith({.displayArea = value}));
    writeInBackground(store_.setDouble(SettingsKeys::danmakuDisplayArea, value));
}

void DanmakuDisplayConfigNotifier::setShowScrolling(bool value) {
    publish(state().copyWith({.showScrolling = value}));
    writeInBackground(store_.setBool(SettingsKeys::danmakuShowScrolling, value));
}

void DanmakuDisplayConfigNotifier::setShowTop(bool value) {
    publish(state().copyWith({.showTop = value}));
    writeInBackground(store_.setBool(SettingsKeys::danmakuShowTop, value));
}

void DanmakuDisplayConfigNotifier::setShowBottom(bool value) {
    publish(state().copyWith({.showBottom = value}));
    writeInBackground(store_.setBool(SettingsKeys::danmakuShowBottom, value));
}

void DanmakuDisplayConfigNotifier::setAvoidSubtitles(bool value) {
    publish(state().copyWith({.avoidSubtitles = value}));
    writeInBackground(store_.setBool(SettingsKeys::danmakuAvoidSubtitles, value));
}

// ---- favourites view

FavoritesGridViewNotifier::FavoritesGridViewNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<bool>(false, parent), store_(store) {
    publish(store_.getBool(SettingsKeys::favoritesIsGridView).value_or(false));
}

QCoro::Task<> FavoritesGridViewNotifier::setGridView(bool isGrid) {
    // Compares with the published state, not with the store, so an equal value causes neither a
    // change signal nor a write.
    if (isGrid == state())
        co_return;
    publish(isGrid);
    co_await store_.setBool(SettingsKeys::favoritesIsGridView, isGrid);
}

QCoro::Task<> FavoritesGridViewNotifier::toggle() {
    // Not a coroutine itself: it reads the state at the call and hands on the task of setGridView,
    // so a write failure reaches whoever awaits that task.
    return setGridView(!state());
}

// ---- skip prompts

SkipState SkipState::copyWith(const SkipStateChanges& changes) const {
    // The markers come along with the copy, since the changes have no fields for them.
    SkipState next = *this;
    next.showSkipIntro = changes.showSkipIntro.value_or(showSkipIntro);
    next.showSkipCredits = changes.showSkipCredits.value_or(showSkipCredits);
    next.introSkipped = changes.introSkipped.value_or(introSkipped);
    return next;
}

SkipController::SkipController(QObject* parent) : Notifier<SkipState>(SkipState{}, parent) {}

void SkipController::setMarkers(std::optional<std::chrono::microseconds> introStart,
                                std::optional<std::chrono::microseconds> introEnd,
                                std::optional<std::chrono::microseconds> creditsStart) {
    // Built from scratch and not with copyWith, so introSkipped from the previous item cannot
    // suppress the prompt of the next one.
    SkipState next;
    next.introStart = introStart;
    next.introEnd = introEnd;
    next.creditsStart = creditsStart;
    publish(next);
}

void SkipController::updatePosition(std::chrono::microseconds position) {
    const SkipState& current = state();
    // An intro needs both ends; with only one of them known it is treated as absent.
    const bool hasIntro = current.introStart && current.introEnd;
    // Returning without clearing the flags is enough, because setMarkers and clearMarkers have
    // already reset them.
    if (!hasIntro && !current.creditsStart)
        return;
    // The range includes its start and excludes its end. For an intro from 10 s to 90 s, the
    // prompt is due at 10 s and no longer at 90 s. hasIntro must come first, as it guards the
    // dereferences.
    const bool showIntro = hasIntro && !current.introSkipped && *current.introStart <= position &&
                           position < *current.introEnd;
    // Has no upper end: once reached, the prompt stays due until the position moves back before
    // the marker or the markers are replaced.
    const bool showCredits = current.creditsStart && position >= *current.creditsStart;
    // Positions arrive repeatedly during playback; without this check each one would publish an
    // unchanged state.
    if (showIntro == current.showSkipIntro && showCredits == current.showSkipCredits)
        return;
    publish(current.copyWith({.showSkipIntro = showIntro, .showSkipCredits = showCredits}));
}

// Both flags change in one publish. Hiding the prompt alone would not last, as the next position
// inside the intro would show it again; introSkipped also holds it back after seeking backwards.
void SkipController::markIntroSkipped() {
    publish(state().copyWith({.showSkipIntro = false, .introSkipped = true}));
}

void SkipController::clearMarkers() {
    // Also forgets introSkipped. Later positions are ignored until setMarkers supplies a usable
    // marker.
    publish(SkipState{});
}

// ---- registry entries

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](ProviderContainer& container) {
        return std::make_shared<SettingsNotifier>(container.read(sharedPreferencesProvider));
    }};

const Provider<ResumePlaybackNotifier> resumePlaybackProvider{
    "resumePlaybackProvider", [](ProviderContainer& container) {
        // Reads the settings notifier through the container instead of building another, so it
        // follows changes made through settingsProvider.
        return std::make_shared<ResumePlaybackNotifier>(container.read(settingsProvider));
    }};

const Provider<DanmakuEnabledNotifier> danmakuEnabledProvider{
    "danmakuEnabledProvider", [](ProviderContainer& container) {
        return std::make_shared<DanmakuEnabledNotifier>(container.read(sharedPreferencesProvider));
    }};

const Provider<DanmakuDisplayConfigNotifier> danmakuDisplayConfigProvider{
    "danmakuDisplayConfigProvider", [](ProviderContainer& container) {
        return std::make_shared<DanmakuDisplayConfigNotifier>(
            container.read(sharedPreferencesProvider));
    }};

const Provider<FavoritesGridViewNotifier> favoritesGridViewProvider{
    "favoritesGridViewProvider", [](ProviderContainer& container) {
        return std::make_shared<FavoritesGridViewNotifier>(
            container.read(sharedPreferencesProvider));
    }};

const Provider<SkipController> skipControllerProvider{
    "skipControllerProvider",
    [](ProviderContainer&) { return std::make_shared<SkipController>(); }};

} // namespace kestro
