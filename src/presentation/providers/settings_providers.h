#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "domain/danmaku/danmaku_display_config.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class PreferencesStore;

// The preference keys of the user settings.
namespace SettingsKeys {
inline const QString resumePlayback = QStringLiteral("resume_playback");
inline const QString defaultPlaybackSpeed = QStringLiteral("default_playback_speed");
inline const QString defaultSubtitleLanguage = QStringLiteral("default_subtitle_language");
inline const QString autoSkipIntro = QStringLiteral("auto_skip_intro");
inline const QString autoSkipCredits = QStringLiteral("auto_skip_credits");
inline const QString longPressSpeedBoostEnabled = QStringLiteral("long_press_speed_boost_enabled");
inline const QString longPressSpeedBoostMultiplier =
    QStringLiteral("long_press_speed_boost_multiplier");
inline const QString tvUseSystemIme = QStringLiteral("tv_use_system_ime");
inline const QString danmakuEnabled = QStringLiteral("danmaku_enabled");
inline const QString danmakuLangNoticeAck = QStringLiteral("danmaku_lang_notice_ack");
inline const QString danmakuOpacity = QStringLiteral("danmaku_opacity");
inline const QString danmakuFontScale = QStringLiteral("danmaku_font_scale");
inline const QString danmakuSpeed = QStringLiteral("danmaku_speed");
inline const QString danmakuDisplayArea = QStringLiteral("danmaku_display_area");
inline const QString danmakuShowScrolling = QStringLiteral("danmaku_show_scrolling");
inline const QString danmakuShowTop = QStringLiteral("danmaku_show_top");
inline const QString danmakuShowBottom = QStringLiteral("danmaku_show_bottom");
inline const QString danmakuAvoidSubtitles = QStringLiteral("danmaku_avoid_subtitles");
inline const QString favoritesIsGridView = QStringLiteral("favorites_is_grid_view");
} // namespace SettingsKeys

// The fields an AppSettings::copyWith replaces; an empty one keeps its field.
struct AppSettingsChanges {
    std::optional<bool> resumePlayback;
    std::optional<double> defaultPlaybackSpeed;
    std::optional<QString> preferredSubtitleLanguage;
    std::optional<bool> autoSkipIntro;
    std::optional<bool> autoSkipCredits;
    std::optional<bool> longPressSpeedBoostEnabled;
    std::optional<double> longPressSpeedBoostMultiplier;
    std::optional<bool> tvUseSystemIme;
    // Drops the subtitle language, whatever else is given.
    bool clearSubtitleLanguage = false;
};

// Playback and input preferences. A record made without arguments holds the defaults.
struct AppSettings {
    bool resumePlayback = true;
    double defaultPlaybackSpeed = 1.0;
    std::optional<QString> preferredSubtitleLanguage;
    bool autoSkipIntro = false;
    bool autoSkipCredits = false;
    bool longPressSpeedBoostEnabled = true;
    double longPressSpeedBoostMultiplier = 2.0;
    bool tvUseSystemIme = false;

    AppSettings copyWith(const AppSettingsChanges& changes) const;
    bool operator==(const AppSettings&) const = default;
};

// The user settings over the preferences store. Each setter stores its key first and
// publishes only once the write succeeded, so the state never runs ahead of the store; a
// failed write fails the setter and leaves the state as it was.
class SettingsNotifier : public Notifier<AppSettings> {
public:
    // Starts with the defaults and replaces them at once with the stored values.
    explicit SettingsNotifier(PreferencesStore& store, QObject* parent = nullptr);

    QCoro::Task<> setResumePlayback(bool value);
    QCoro::Task<> setDefaultPlaybackSpeed(double value);
    // None removes the key.
    QCoro::Task<> setPreferredSubtitleLanguage(std::optional<QString> language);
    QCoro::Task<> setAutoSkipIntro(bool value);
    QCoro::Task<> setAutoSkipCredits(bool value);
    QCoro::Task<> setLongPressSpeedBoostEnabled(bool value);
    QCoro::Task<> setLongPressSpeedBoostMultiplier(double value);

private:
    PreferencesStore& store_;
};

// The settings' resume flag, announced when it changes.
class ResumePlaybackNotifier : public Notifier<bool> {
public:
    explicit ResumePlaybackNotifier(SettingsNotifier& settings, QObject* parent = nullptr);
};

// Whether the device's current language is Chinese (any script or region), from the same
// device-language source as the interface language.
bool systemLanguageIsChinese();

// Comments shown over videos. Absent from the store, the default follows the device's
// language at each start: on for Chinese, off otherwise.
class DanmakuEnabledNotifier : public Notifier<bool> {
public:
    explicit DanmakuEnabledNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Publishes first, then writes without waiting: a failed write keeps the new value for
    // this run only.
    void set(bool enabled);
    // Whether switching comments on must first show the language notice.
    bool needsLanguageConfirmation() const;
    // Not awaited, like set().
    void markLanguageNoticeAcknowledged();

private:
    PreferencesStore& store_;
};

// How comments are drawn. Each setter publishes first, then writes without waiting.
class DanmakuDisplayConfigNotifier : public Notifier<DanmakuDisplayConfig> {
public:
    explicit DanmakuDisplayConfigNotifier(PreferencesStore& store, QObject* parent = nullptr);

    void setOpacity(double value);
    void setFontScale(double value);
    void setSpeed(double value);
    void setDisplayArea(double value);
    void setShowScrolling(bool value);
    void setShowTop(bool value);
    void setShowBottom(bool value);
    void setAvoidSubtitles(bool value);

private:
    PreferencesStore& store_;
};

// The favourites page as a grid instead of a list.
class FavoritesGridViewNotifier : public Notifier<bool> {
public:
    explicit FavoritesGridViewNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Nothing happens for the current value. Otherwise the flag is published first and the
    // write is awaited: a failure reaches the caller with the new flag already published.
    QCoro::Task<> setGridView(bool isGrid);
    QCoro::Task<> toggle();

private:
    PreferencesStore& store_;
};

// The flags a SkipState::copyWith replaces; the markers always stay.
struct SkipStateChanges {
    std::optional<bool> showSkipIntro;
    std::optional<bool> showSkipCredits;
    std::optional<bool> introSkipped;
};

// Whether the skip-intro and skip-credits prompts are due. Kept in memory only.
struct SkipState {
    std::optional<std::chrono::microseconds> introStart;
    std::optional<std::chrono::microseconds> introEnd;
    std::optional<std::chrono::microseconds> creditsStart;
    bool showSkipIntro = false;
    bool showSkipCredits = false;
    // The intro was skipped in this playback.
    bool introSkipped = false;

    SkipState copyWith(const SkipStateChanges& changes) const;
    bool operator==(const SkipState&) const = default;
};

// The skip prompts of the playing item; the player page sets the markers and feeds positions.
class SkipController : public Notifier<SkipState> {
public:
    explicit SkipController(QObject* parent = nullptr);

    // New markers with every prompt flag cleared.
    void setMarkers(std::optional<std::chrono::microseconds> introStart,
                    std::optional<std::chrono::microseconds> introEnd,
                    std::optional<std::chrono::microseconds> creditsStart);
    // Publishes only when a prompt becomes due or stops being due.
    void updatePosition(std::chrono::microseconds position);
    void markIntroSkipped();
    void clearMarkers();
};

extern const Provider<SettingsNotifier> settingsProvider;
extern const Provider<ResumePlaybackNotifier> resumePlaybackProvider;
extern const Provider<DanmakuEnabledNotifier> danmakuEnabledProvider;
extern const Provider<DanmakuDisplayConfigNotifier> danmakuDisplayConfigProvider;
extern const Provider<FavoritesGridViewNotifier> favoritesGridViewProvider;
extern const Provider<SkipController> skipControllerProvider;

} // namespace kestro
