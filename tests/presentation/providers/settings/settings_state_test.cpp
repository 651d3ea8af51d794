/*
 * Checks how the settings holders, the preferences store and the JSON file behind it stay in step.
 * Most tests build a Harness, read a holder from its container, change it through a setter, and
 * then compare the holder's state, the change signals and the file. The publish-order tests run
 * one table of cases twice, first with working writes and then with failing ones, because some
 * holders publish before the write and others after it. The fixture fixes the device language,
 * since the danmaku default depends on it. The skip-prompt tests at the end drive a SkipController
 * directly, with no store.
 */
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/settings_providers.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Within a SettingsStateTest, whose scope puts the real source back.
void deviceLanguages(QStringList languages) {
    // The list is moved into the closure, so it outlives this call and each read returns the same
    // languages until the next replacement.
    DeviceLanguagesSource::instance().read = [languages = std::move(languages)] {
        return languages;
    };
}

// One registry over a real preferences file of its own.
class Harness {
    // First, so it is removed only after the store is gone.
    TempDir dir_;

public:
    explicit Harness(const json& seed = json::object()) {
        // An empty seed writes no file at all, so a fresh installation is tested as a missing file
        // and not as one holding an empty object.
        if (!seed.empty())
            dir_.writeFile(QStringLiteral("prefs.json"), QByteArray::fromStdString(seed.dump()));
        // The raw pointer is taken before the move, because the container's shared pointer owns
        // the store afterwards. It stays usable as long as the container keeps that value.
        auto opened = runTask(PreferencesStore::open(path()));
        store = opened.get();
        container.provide(sharedPreferencesProvider,
                          std::shared_ptr<PreferencesStore>(std::move(opened)));
    }

    // The constructor's seed uses the same file name, so the two must change together or seeded
    // values would never be loaded.
    QString path() const { return dir_.filePath(QStringLiteral("prefs.json")); }

    // What the file holds now; an empty object before the first write.
    json file() const {
        QFile f(path());
        // Reads from disk on each call and keeps no copy, so callers see what was really written
        // and not what the store has in memory.
        if (!f.open(QIODevice::ReadOnly))
            return json::object();
        return json::parse(f.readAll().toStdString());
    }

    // Every later write fails: the file's place is taken by a folder. (Permission bits would
    // not stop a test run as root.)
    void blockWrites() const {
        // The file has to go first, since mkpath cannot create a folder where a file stands. The
        // result is ignored because an unseeded harness may have no file yet. ASSERT_TRUE returns
        // from its function without a value, so this helper must stay void.
        QFile::remove(path());
        ASSERT_TRUE(QDir().mkpath(path()));
    }

    // Does not own the store. Tests use it to wait for pending writes and to ask what the store
    // holds.
    PreferencesStore* store = nullptr;
    ProviderContainer container;
};

// The scoped member is built before SetUp runs, so the en-US reader is put into the temporary
// source and not the real one.
class SettingsStateTest : public TempDirTest {
protected:
    // With en-US the danmaku default is off, which makes switching it on in the publish cases a
    // real change. On a Chinese device that row would already show its new value.
    void SetUp() override { deviceLanguages({QStringLiteral("en-US")}); }
    ScopedInstance<DeviceLanguagesSource> deviceLanguages_{DeviceLanguagesSource{}};
};

// ---- the publish order

struct PublishCase {
    // Printed by SCOPED_TRACE, so a failure inside the loops tells which row it belongs to.
    const char* name;
    QString key;
    // Compared with the file as JSON, so it must have the stored form: a number for a speed, a
    // string for a language.
    json written;
    // The holder publishes before writing (else it stores first and publishes after).
    bool publishesFirst;
    // Returns the base type because the holders share no state type and the tests need just the
    // changed signal from them.
    std::function<NotifierBase&(ProviderContainer&)> holder;
    // Starts the change; answers the setter's task when it has one.
    std::function<std::optional<QCoro::Task<>>(ProviderContainer&)> change;
    // The holder's state shows the new value.
    std::function<bool(ProviderContainer&)> shows;
};

// Builds a row for a setter of SettingsNotifier. These setters store first and return a task, so
// the row has publishesFirst false and the task is passed on for the test to await.
template <typename F>
auto settingsCase(const char* name, QString key, json written, F set,
                  std::function<bool(const AppSettings&)> shows) {
    return PublishCase{
        name,
        std::move(key),
        std::move(written),
        false,
        [](ProviderContainer& c) -> NotifierBase& { return c.read(settingsProvider); },
        [set](ProviderContainer& c) -> std::optional<QCoro::Task<>> {
            return set(c.read(settingsProvider));
        },
        [shows](ProviderContainer& c) { return shows(c.read(settingsProvider).state()); }};
}

// Builds a row for a setter of the danmaku display config. These publish first, and the row offers
// no task, so the test can learn of the write only through the store and the file.
template <typename F>
auto displayCase(const char* name, QString key, json written, F set,
                 std::function<bool(const DanmakuDisplayConfig&)> shows) {
    return PublishCase{
        name,
        std::move(key),
        std::move(written),
        true,
        [](ProviderContainer& c) -> NotifierBase& { return c.read(danmakuDisplayConfigProvider); },
        [set](ProviderContainer& c) -> std::optional<QCoro::Task<>> {
            set(c.read(danmakuDisplayConfigProvider));
            // Tells the tests that there is nothing to await and no failure to expect from the
            // call.
            return std::nullopt;
        },
        [shows](ProviderContainer& c) {
            return shows(c.read(danmakuDisplayConfigProvider).state());
        }};
}

// Each row must set a value other than the default. With speed at 1.0, for example, the row writes
// 1.5; writing 1.0 would make shows() true before the change and break the check that a
// store-first holder still has its old value.
std::vector<PublishCase> publishCases() {
    return {
        settingsCase(
            "resume", SettingsKeys::resumePlayback, false,
            [](SettingsNotifier& n) { return n.setResumePlayback(false); },
            [](const AppSettings& s) { return !s.resumePlayback; }),
        settingsCase(
            "speed", SettingsKeys::defaultPlaybackSpeed, 1.5,
            [](SettingsNotifier& n) { return n.setDefaultPlaybackSpeed(1.5); },
            [](const AppSettings& s) { return s.defaultPlaybackSpeed == 1.5; }),
        settingsCase(
            "subtitle language", SettingsKeys::defaultSubtitleLanguage, "chi",
            [](SettingsNotifier& n) {
                return n.setPreferredSubtitleLanguage(QStringLiteral("chi"));
            },
            [](const AppSettings& s) {
                return s.preferredSubtitleLanguage == QStringLiteral("chi");
            }),
        settingsCase(
            "auto-skip intro", SettingsKeys::autoSkipIntro, true,
            [](SettingsNotifier& n) { return n.setAutoSkipIntro(true); },
            [](const AppSettings& s) { return s.autoSkipIntro; }),
        settingsCase(
            "auto-skip credits", SettingsKeys::autoSkipCredits, true,
            [](SettingsNotifier& n) { return n.setAutoSkipCredits(true); },
            [](const AppSettings& s) { return s.autoSkipCredits; }),
        settingsCase(
            "long-press boost", SettingsKeys::longPressSpeedBoostEnabled, false,
            [](SettingsNotifier& n) { return n.setLongPressSpeedBoostEnabled(false); },
            [](const AppSettings& s) { return !s.longPressSpeedBoostEnabled; }),
        settingsCase(
            "long-press multiplier", SettingsKeys::longPressSpeedBoostMultiplier, 3.0,
            [](SettingsNotifier& n) { return n.setLongPressSpeedBoostMultiplier(3.0); },
            [](const AppSettings& s) { return s.longPressSpeedBoostMultiplier == 3.0; }),
        PublishCase{
            "danmaku enabled", SettingsKeys::danmakuEnabled, true, true,
            [](ProviderContainer& c) -> NotifierBase& { return c.read(danmakuEnabledProvider); },
            [](ProviderContainer& c) -> std::optional<QCoro::Task<>> {
                // Written out by hand because the state here is a plain bool from a provider that
                // neither helper reads.
                c.read(danmakuEnabledProvider).set(true);
                return std::nullopt;
            },
            [](ProviderContainer& c) { return c.read(danmakuEnabledProvider).state(); }},
        displayCase(
            "danmaku opacity", SettingsKeys::danmakuOpacity, 0.3,
            [](DanmakuDisplayConfigNotifier& n) { n.setOpacity(0.3); },
            [](const DanmakuDisplayConfig& c) { return c.opacity == 0.3; }),
        displayCase(
            "danmaku font scale", SettingsKeys::danmakuFontScale, 1.4,
            [](DanmakuDisplayConfigNotifier& n) { n.setFontScale(1.4); },
            [](const DanmakuDisplayConfig& c) { return c.fontScale == 1.4; }),
        displayCase(
            "danmaku speed", SettingsKeys::danmakuSpeed, 2.0,
            [](DanmakuDisplayConfigNotifier& n) { n.setSpeed(2.0); },
            [](const DanmakuDisplayConfig& c) { return c.speed == 2.0; }),
        displayCase(
            "danmaku display area", SettingsKeys::danmakuDisplayArea, 0.25,
            [](DanmakuDisplayConfigNotifier& n) { n.setDisplayArea(0.25); },
            [](const DanmakuDisplayConfig& c) { return c.displayArea == 0.25; }),
        displayCase(
            "danmaku scrolling", SettingsKeys::danmakuShowScrolling, false,
            [](DanmakuDisplayConfigNotifier& n) { n.setShowScrolling(false); },
            [](const DanmakuDisplayConfig& c) { return !c.showScrolling; }),
        displayCase(
            "danmaku top", SettingsKeys::danmakuShowTop, false,
            [](DanmakuDisplayConfigNotifier& n) { n.setShowTop(false); },
            [](const DanmakuDisplayConfig& c) { return !c.showTop; }),
        displayCase(
            "danmaku bottom", SettingsKeys::danmakuShowBottom, false,
            [](DanmakuDisplayConfigNotifier& n) { n.setShowBottom(false); },
            [](const DanmakuDisplayConfig& c) { return !c.showBottom; }),
        displayCase(
            "danmaku avoid subtitles", SettingsKeys::danmakuAvoidSubtitles, false,
            [](DanmakuDisplayConfigNotifier& n) { n.setAvoidSubtitles(false); },
            [](const DanmakuDisplayConfig& c) { return !c.avoidSubtitles; }),
        PublishCase{
            "favourites grid", SettingsKeys::favoritesIsGridView, true, true,
            [](ProviderContainer& c) -> NotifierBase& { return c.read(favoritesGridViewProvider); },
            [](ProviderContainer& c) -> std::optional<QCoro::Task<>> {
                // The one row that publishes first and still returns a task. Its state changes at
                // once, and a failed write reaches the caller through the task.
                return c.read(favoritesGridViewProvider).setGridView(true);
            },
            [](ProviderContainer& c) { return c.read(favoritesGridViewProvider).state(); }},
    };
}

TEST_F(SettingsStateTest, EachHolderPublishesInItsOwnOrderAroundTheWrite) {
    for (const PublishCase& c : publishCases()) {
        SCOPED_TRACE(c.name);
        // A new registry and folder for each row, so no key or state from an earlier row can
        // satisfy the checks.
        Harness h;
        // At the moment of publishing: does the file already hold the new value?
        std::optional<bool> storedWhenPublished;
        // Connected before the change starts, so an immediate publish is not missed. The slot runs
        // inside the signal and reads the file itself, which catches the order of the two steps;
        // checking after the call would find both done.
        QObject::connect(&c.holder(h.container), &NotifierBase::changed, [&] {
            const json file = h.file();
            storedWhenPublished =
                file.contains(c.key.toStdString()) && file.at(c.key.toStdString()) == c.written;
        });
        std::optional<QCoro::Task<>> task = c.change(h.container);
        // A holder that publishes first shows the value before the call returns.
        EXPECT_EQ(c.shows(h.container), c.publishesFirst);
        // Awaiting the task also rethrows its failure, so a write that goes wrong ends the test
        // here.
        if (task)
            runTask(std::move(*task));
        // Rows without a task have only this wait for their write, so it runs for all rows,
        // followed by a poll of the file.
        runTask(h.store->settle());
        processEventsUntil([&] { return h.file().contains(c.key.toStdString()); });

        // Guards the dereference below: a holder that never published leaves the optional empty.
        ASSERT_TRUE(storedWhenPublished.has_value());
        // For "speed" the file already holds 1.5 when the signal comes, so the flag is true; for
        // "danmaku opacity" the key is not there yet, so it is false.
        EXPECT_EQ(*storedWhenPublished, !c.publishesFirst);
        EXPECT_TRUE(c.shows(h.container));
        // A missing key is read as JSON null, which equals none of the written values, so a poll
        // that ran out of time fails here.
        EXPECT_EQ(h.file().value(c.key.toStdString(), json()), c.written);
    }
}

TEST_F(SettingsStateTest, AFailedWriteLeavesStoreFirstHoldersUnchangedAndPublishFirstOnesChanged) {
    for (const PublishCase& c : publishCases()) {
        SCOPED_TRACE(c.name);
        Harness h;
        int published = 0;
        QObject::connect(&c.holder(h.container), &NotifierBase::changed, [&] { ++published; });
        // Blocked only after the holder exists and the signal is connected, so loading is
        // unaffected and just the write fails.
        h.blockWrites();
        std::optional<QCoro::Task<>> task = c.change(h.container);
        if (task) {
            // Awaited writes report the failure to the caller.
            const std::exception_ptr failure = runTaskFailure(std::move(*task));
            // Must stop the test when no failure came, since rethrowing a null exception pointer
            // is undefined.
            ASSERT_TRUE(failure);
            EXPECT_THROW(std::rethrow_exception(failure), PreferencesWriteError);
        }
        runTask(h.store->settle());
        // The store itself goes back to what its file holds: nothing.
        EXPECT_TRUE(processEventsUntil([&] { return !h.store->containsKey(c.key); }));

        // There is no rollback for publish-first holders: opacity stays at 0.3 after one signal,
        // although nothing was stored. A store-first holder such as speed keeps 1.0 and sends no
        // signal.
        EXPECT_EQ(c.shows(h.container), c.publishesFirst);
        EXPECT_EQ(published, c.publishesFirst ? 1 : 0);
    }
}

TEST_F(SettingsStateTest, TwoQuickSettersOfOneKeyEndWithTheLastValue) {
    Harness h;
    SettingsNotifier& settings = h.container.read(settingsProvider);
    // Both setters are called before either task is awaited, so the two writes overlap. The later
    // call must win in the state and in the file.
    auto first = settings.setDefaultPlaybackSpeed(1.25);
    auto second = settings.setDefaultPlaybackSpeed(1.75);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(settings.state().defaultPlaybackSpeed, 1.75);
    // The key is spelled out instead of taken from SettingsKeys, so changing the stored name,
    // which would lose users' saved values, fails the test.
    EXPECT_EQ(h.file().value("default_playback_speed", json()), 1.75);
}

// ---- loading

TEST_F(SettingsStateTest, AFreshInstallationHoldsTheDefaults) {
    Harness h;
    const AppSettings& s = h.container.read(settingsProvider).state();
    EXPECT_TRUE(s.resumePlayback);
    EXPECT_EQ(s.defaultPlaybackSpeed, 1.0);
    // No preference is an empty optional, distinct from any language code.
    EXPECT_EQ(s.preferredSubtitleLanguage, std::nullopt);
    EXPECT_FALSE(s.autoSkipIntro);
    EXPECT_FALSE(s.autoSkipCredits);
    EXPECT_TRUE(s.longPressSpeedBoostEnabled);
    EXPECT_EQ(s.longPressSpeedBoostMultiplier, 2.0);
    EXPECT_FALSE(s.tvUseSystemIme);

    const DanmakuDisplayConfig& d = h.container.read(danmakuDisplayConfigProvider).state();
    // This comparison would pass whatever the defaults are, so the lines after it pin some of the
    // actual numbers.
    EXPECT_EQ(d, DanmakuDisplayConfig{});
    EXPECT_EQ(d.opacity, 0.8);
    EXPECT_EQ(d.displayArea, 0.5);
    EXPECT_EQ(d.maxScrolling, 100);
    EXPECT_FALSE(h.container.read(favoritesGridViewProvider).state());
}

TEST_F(SettingsStateTest, StoredValuesReplaceTheDefaultsAtCreation) {
    // The values are seeded before any holder is read, because holders take them from the store
    // when they are created.
    Harness h(json{{"resume_playback", false},
                   {"default_playback_speed", 0.75},
                   {"default_subtitle_language", "jpn"},
                   {"auto_skip_intro", true},
                   {"auto_skip_credits", true},
                   {"long_press_speed_boost_enabled", false},
                   {"long_press_speed_boost_multiplier", 3.5},
                   {"tv_use_system_ime", true},
                   {"danmaku_opacity", 0.4},
                   {"danmaku_font_scale", 1.2},
                   {"danmaku_speed", 1.6},
                   {"danmaku_display_area", 1.0},
                   {"danmaku_show_scrolling", false},
                   {"danmaku_show_top", false},
                   {"danmaku_show_bottom", false},
                   {"danmaku_avoid_subtitles", false},
                   {"favorites_is_grid_view", true}});
    // The initializers go by position, so reordering the fields of AppSettings changes what this
    // line compares.
    EXPECT_EQ(h.container.read(settingsProvider).state(),
              (AppSettings{false, 0.75, QStringLiteral("jpn"), true, true, false, 3.5, true}));
    // The 100 is maxScrolling, which has no key in the seed and so keeps its default among the
    // loaded values.
    EXPECT_EQ(h.container.read(danmakuDisplayConfigProvider).state(),
              (DanmakuDisplayConfig{0.4, 1.2, 1.6, 1.0, false, false, false, 100, false}));
    EXPECT_TRUE(h.container.read(favoritesGridViewProvider).state());
}

TEST_F(SettingsStateTest, ClearingTheSubtitleLanguageRemovesTheKeyAndStaysCleared) {
    Harness h(json{{"default_subtitle_language", "eng"}});
    SettingsNotifier& settings = h.container.read(settingsProvider);
    ASSERT_EQ(settings.state().preferredSubtitleLanguage, QStringLiteral("eng"));

    // An empty optional removes the key instead of storing null or an empty string, so the next
    // start finds no preference.
    runTask(settings.setPreferredSubtitleLanguage(std::nullopt));
    EXPECT_EQ(settings.state().preferredSubtitleLanguage, std::nullopt);
    EXPECT_FALSE(h.file().contains("default_subtitle_language"));

    // Changing another setting must carry the cleared language along and not bring "eng" back.
    runTask(settings.setAutoSkipIntro(true));
    EXPECT_EQ(settings.state().preferredSubtitleLanguage, std::nullopt);
    // The clear flag wins over a language given with it.
    const AppSettings withLanguage = settings.state().copyWith(
        {.preferredSubtitleLanguage = QStringLiteral("fre"), .clearSubtitleLanguage = true});
    EXPECT_EQ(withLanguage.preferredSubtitleLanguage, std::nullopt);
}

TEST_F(SettingsStateTest, ResumePlaybackFollowsOnlyTheResumeFlag) {
    Harness h;
    ResumePlaybackNotifier& resume = h.container.read(resumePlaybackProvider);
    int changes = 0;
    QObject::connect(&resume, &NotifierBase::changed, [&] { ++changes; });
    EXPECT_TRUE(resume.state());

    SettingsNotifier& settings = h.container.read(settingsProvider);
    // The settings state changes here but the resume flag does not, so the derived holder must
    // stay silent. The next setter changes the flag and gives exactly one signal.
    runTask(settings.setDefaultPlaybackSpeed(1.5));
    EXPECT_EQ(changes, 0);
    runTask(settings.setResumePlayback(false));
    EXPECT_FALSE(resume.state());
    EXPECT_EQ(changes, 1);
}

// ---- danmaku default and language notice

TEST_F(SettingsStateTest, TheDanmakuDefaultFollowsTheDeviceLanguageUntilTheUserSetsIt) {
    struct Case {
        QStringList languages;
        // Empty means that the key is absent, which differs from a stored false: only an absent
        // key lets the language decide.
        std::optional<bool> stored;
        bool enabled;
        bool needsConfirmation;
    };
    // Only the first language counts: zh_CN before en-US switches danmaku on, the reverse order
    // leaves it off. An empty list acts like a non-Chinese device. A stored choice replaces the
    // default but not the need for confirmation, so en-US with a stored true still asks.
    const Case cases[] = {
        {{QStringLiteral("zh-Hans-CN")}, std::nullopt, true, false},
        {{QStringLiteral("zh-TW")}, std::nullopt, true, false},
        {{QStringLiteral("zh_CN"), QStringLiteral("en-US")}, std::nullopt, true, false},
        {{QStringLiteral("en-US")}, std::nullopt, false, true},
        {{QStringLiteral("en-US"), QStringLiteral("zh-CN")}, std::nullopt, false, true},
        {{}, std::nullopt, false, true},
        {{QStringLiteral("en-US")}, true, true, true},
        {{QStringLiteral("zh-Hans-CN")}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages.join(QLatin1Char(',')).toStdString());
        // Has to come before the holder is read below, as the default is worked out from the
        // languages.
        deviceLanguages(c.languages);
        Harness h(c.stored ? json{{"danmaku_enabled", *c.stored}} : json::object());
        DanmakuEnabledNotifier& danmaku = h.container.read(danmakuEnabledProvider);
        EXPECT_EQ(danmaku.state(), c.enabled);
        EXPECT_EQ(danmaku.needsLanguageConfirmation(), c.needsConfirmation);
    }
}

TEST_F(SettingsStateTest, AnAcknowledgedNoticeNeedsNoConfirmation) {
    {
        // The block ends this harness before the next one starts with no acknowledgement stored.
        Harness h(json{{"danmaku_lang_notice_ack", true}});
        EXPECT_FALSE(h.container.read(danmakuEnabledProvider).needsLanguageConfirmation());
    }
    Harness h;
    DanmakuEnabledNotifier& danmaku = h.container.read(danmakuEnabledProvider);
    ASSERT_TRUE(danmaku.needsLanguageConfirmation());
    danmaku.markLanguageNoticeAcknowledged();
    // Read now, not at creation: the mark takes effect at once.
    EXPECT_FALSE(danmaku.needsLanguageConfirmation());
    // The mark returns nothing to await, so its write is followed through the store and then the
    // file.
    runTask(h.store->settle());
    EXPECT_TRUE(processEventsUntil(
        [&] { return h.file().value("danmaku_lang_notice_ack", json()) == json(true); }));
}

// ---- favourites view

TEST_F(SettingsStateTest, SettingTheCurrentGridFlagWritesNothing) {
    Harness h;
    // The grid flag starts as false, so setting false below is no change.
    FavoritesGridViewNotifier& grid = h.container.read(favoritesGridViewProvider);
    int changes = 0;
    QObject::connect(&grid, &NotifierBase::changed, [&] { ++changes; });
    h.blockWrites();
    // Any write would fail now, so a clean return shows none was made.
    runTask(grid.setGridView(false));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(h.store->containsKey(SettingsKeys::favoritesIsGridView));
}

TEST_F(SettingsStateTest, ToggleFlipsTheGridFlagAndStoresIt) {
    Harness h;
    FavoritesGridViewNotifier& grid = h.container.read(favoritesGridViewProvider);
    runTask(grid.toggle());
    EXPECT_TRUE(grid.state());
    EXPECT_EQ(h.file().value("favorites_is_grid_view", json()), true);
    runTask(grid.toggle());
    // Going back to the default stores an explicit false and does not remove the key.
    EXPECT_FALSE(grid.state());
    EXPECT_EQ(h.file().value("favorites_is_grid_view", json()), false);
}

// ---- skip prompts

TEST_F(SettingsStateTest, SkipPromptsFollowThePlaybackPosition) {
    SkipController skip;
    int publishes = 0;
    QObject::connect(&skip, &NotifierBase::changed, [&] { ++publishes; });
    // The arguments are intro start, intro end and credits start. Setting them publishes once,
    // before any position is known.
    skip.setMarkers(60s, 90s, 1300s);
    ASSERT_EQ(publishes, 1);

    enum Step { position, markSkipped };
    struct Case {
        Step step;
        // Unused by the markSkipped step, which leaves it at zero.
        std::chrono::microseconds at;
        bool intro;
        bool credits;
        bool publishes;
    };
    // The intro prompt covers 60 s up to but not including 90 s, and seeking back to 70 s shows it
    // again. Once marked skipped, the same 70 s stays hidden. Credits begin at exactly 1300 s and
    // have no end. A step publishes only when a prompt changes, so 75 s after 60 s is silent.
    const Case timeline[] = {
        {position, 59'900ms, false, false, false}, {position, 60s, true, false, true},
        {position, 75s, true, false, false},       {position, 90s, false, false, true},
        {position, 70s, true, false, true},        {markSkipped, {}, false, false, true},
        {position, 70s, false, false, false},      {position, 1'299'999ms, false, false, false},
        {position, 1300s, false, true, true},      {position, 5000s, false, true, false},
    };
    for (const Case& c : timeline) {
        SCOPED_TRACE(std::to_string(c.at.count()));
        // Counting from here checks each step by itself, whatever the earlier ones published.
        const int before = publishes;
        if (c.step == markSkipped)
            skip.markIntroSkipped();
        else
            skip.updatePosition(c.at);
        EXPECT_EQ(skip.state().showSkipIntro, c.intro);
        EXPECT_EQ(skip.state().showSkipCredits, c.credits);
        EXPECT_EQ(publishes - before, c.publishes ? 1 : 0);
    }
    EXPECT_TRUE(skip.state().introSkipped);
    EXPECT_EQ(skip.state().introStart, std::chrono::microseconds(60s));

    // New markers clear every flag, the skipped one included.
    skip.setMarkers(10s, 20s, std::nullopt);
    EXPECT_EQ(skip.state(), (SkipState{10s, 20s, std::nullopt, false, false, false}));
    // 15 s lies inside the new 10 to 20 s intro, so the prompt returns although the previous intro
    // was skipped.
    skip.updatePosition(15s);
    EXPECT_TRUE(skip.state().showSkipIntro);
    skip.clearMarkers();
    EXPECT_EQ(skip.state(), SkipState{});
}

TEST_F(SettingsStateTest, AnIncompleteIntroWithoutCreditsChangesNothing) {
    SkipController skip;
    // A start without an end makes no intro range, so even 60 s and 61 s show no prompt.
    skip.setMarkers(60s, std::nullopt, std::nullopt);
    int publishes = 0;
    // Connected after setMarkers, so the count covers position updates alone.
    QObject::connect(&skip, &NotifierBase::changed, [&] { ++publishes; });
    for (auto at : {0s, 60s, 61s, 5000s})
        skip.updatePosition(at);
    EXPECT_EQ(publishes, 0);
    EXPECT_EQ(skip.state(), (SkipState{60s, std::nullopt, std::nullopt, false, false, false}));
}

} // namespace
