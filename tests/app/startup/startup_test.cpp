/*
 * Checks the start-up sequence, the locale step's function, the choice of changelog file, the
 * telemetry settings and the download addresses of the engine build. The sequence tests cover the
 * order of the real steps by name, then run small sequences of their own to show what a failing
 * step does. The locale and changelog tests work on files in a temporary folder, with the device
 * languages or the asset root replaced for the test. The last two compare plain values with
 * literals.
 */
#include <QDir>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <stdexcept>

#include "app/startup.h"
#include "core/engine_build/darwin_engine_build.h"
#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/changelog.h"
#include "core/startup/stats_config.h"
#include "presentation/app_window.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// Only builds the sequence and reads its names; no step is run. The whole list is compared, so
// adding, renaming or moving a step means changing it here as well.
TEST(StartupSequenceTest, StepsRunInTheirOrder) {
    QQuickWindow window;
    AppWindow appWindow(&window);
    const QStringList expected{"bind toolkit",
                               "player binding",
                               "source registry",
                               "device facts",
                               "video plane",
                               "storage layout and log",
                               "database location",
                               "diagnostics",
                               "remote switches",
                               "OSD plane",
                               "preview files",
                               "sidecar copies",
                               "legacy caches",
                               "CA bundle",
                               "error hooks",
                               "thumbnail paths",
                               "telemetry",
                               "preferred orientations",
                               "preferences",
                               "database",
                               "image cache",
                               "state registry",
                               "download queue",
                               "pending reports",
                               "vault",
                               "thumbnail services",
                               "thumbnail completion",
                               "player warm-up",
                               "locale",
                               "first frame callback",
                               "run app"};
    EXPECT_EQ(buildStartupSequence(appWindow).names(), expected);
}

TEST(StartupSequenceTest, AFailedStartedStepIsReportedAndStartUpGoesOn) {
    QStringList reported;
    // The reporter is set for the whole process and captures a local list, so it must be cleared
    // before this test returns.
    setFailureReporter([&](FailureLevel, const QString& tag, const QString& error) {
        reported.append(tag + QStringLiteral(" | ") + error);
    });
    QStringList ran;
    StartupSequence sequence;
    // The co_return after the throw is never reached but makes the lambda a coroutine: the
    // exception then travels in the task instead of leaving the call itself.
    sequence.started(QStringLiteral("clean-up"), []() -> QCoro::Task<> {
        throw std::runtime_error("disk on fire");
        co_return;
    });
    sequence.synchronous(QStringLiteral("after"), [&] { ran.append(QStringLiteral("after")); });
    sequence.awaited(QStringLiteral("awaited"), [&]() -> QCoro::Task<> {
        ran.append(QStringLiteral("awaited"));
        co_return;
    });
    runTask(sequence.run());
    // run() does not wait for a step added with started(), so the report may arrive after it has
    // returned.
    processEventsUntil([&] { return !reported.isEmpty(); });
    setFailureReporter({});
    // Both later steps ran in the order they were added. The report's tag is "startup: " and the
    // step's name, here "startup: clean-up".
    EXPECT_EQ(ran, (QStringList{"after", "awaited"}));
    EXPECT_EQ(reported, QStringList{"startup: clean-up | disk on fire"});
}

// The counterpart for awaited(): the exception leaves run() with its type kept, and the steps
// behind it are not begun.
TEST(StartupSequenceTest, AFailedAwaitedStepStopsStartUp) {
    QStringList seen;
    StartupSequence sequence;
    sequence.awaited(QStringLiteral("broken"), []() -> QCoro::Task<> {
        throw KestroError(QStringLiteral("no library"));
        co_return;
    });
    sequence.synchronous(QStringLiteral("never"),
                         [&] { seen.append(QStringLiteral("never ran")); });
    QStringList begun;
    // The callback gets a step's name as the step begins, not when it succeeds, so "broken" is
    // listed although it failed.
    EXPECT_THROW(runTask(sequence.run([&](const QString& name) { begun.append(name); })),
                 KestroError);
    EXPECT_EQ(begun, QStringList{"broken"});
    EXPECT_TRUE(seen.isEmpty());
}

class StartupLocaleTest : public TempDirTest {};

// Only the exact tags "zh" and "en" fix a language. "zh-Hans" gives English without following the
// device, whereas "system" or no value takes the device's Chinese.
TEST_F(StartupLocaleTest, StoredLocaleChoosesTheInterfaceLanguage) {
    ScopedInstance<DeviceLanguagesSource> deviceLanguages{
        DeviceLanguagesSource{[] { return QStringList{"zh-CN"}; }}};
    struct Case {
        std::optional<QString> stored;
        AppLocale expected;
        bool followsDevice;
    };
    const Case cases[] = {
        {QStringLiteral("zh"), AppLocale::zh, false},
        {QStringLiteral("en"), AppLocale::en, false},
        {QStringLiteral("system"), AppLocale::zh, true},
        {std::nullopt, AppLocale::zh, true},
        {QStringLiteral("fr"), AppLocale::en, false},
        {QStringLiteral("zh-Hans"), AppLocale::en, false},
    };
    for (const Case& c : cases) {
        // Each round reopens the same file, so the value of the round before is still in it. That
        // is why the case without a value has to remove the key: "system" was stored just before.
        auto store = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        if (c.stored) {
            // The key is spelled out rather than taken from the constant, so renaming it, which
            // would lose choices already saved, fails here.
            runTask(store->setString(QStringLiteral("app_locale"), *c.stored));
        } else {
            runTask(store->remove(QStringLiteral("app_locale")));
        }
        applyStoredLocale(*store);
        EXPECT_EQ(LocaleSettings::instance().currentLocale(), c.expected)
            << qPrintable(c.stored.value_or("(absent)"));
        EXPECT_EQ(LocaleSettings::instance().followsDevice(), c.followsDevice);
    }
}

class ChangelogTest : public TempDirTest {
protected:
    // The root is used as a prefix and needs its closing slash. The temporary folder belongs to
    // the base class, so it exists before this member is initialized.
    ScopedInstance<ChangelogAssets> assets{ChangelogAssets{temp.path() + QLatin1Char('/')}};
    // The content is the file's own name, so the text getChangelog() returns tells which file it
    // picked.
    void write(const QString& name) {
        temp.writeFile(QStringLiteral("assets/changelogs/") + name, name.toUtf8());
    }
};

// Files are added from the least to the most preferred, and each new one must win at once. For
// "zh" the order is zh_apple, zh, en_apple, en: language outweighs suffix, so the plain Chinese
// file beats the English one with the suffix.
TEST_F(ChangelogTest, PrefersTheLanguageAndThePlatformSuffixThenFallsBackToEnglish) {
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "zh"), std::nullopt);
    write(QStringLiteral("1.2.0_en.md"));
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "zh"), QStringLiteral("1.2.0_en.md"));
    write(QStringLiteral("1.2.0_en_apple.md"));
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "zh"), QStringLiteral("1.2.0_en_apple.md"));
    write(QStringLiteral("1.2.0_zh.md"));
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "zh"), QStringLiteral("1.2.0_zh.md"));
    write(QStringLiteral("1.2.0_zh_apple.md"));
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "zh"), QStringLiteral("1.2.0_zh_apple.md"));
    // The Chinese files do not count for English, and a version without files gives no value
    // rather than another version's text.
    EXPECT_EQ(Changelog::getChangelog("1.2.0", "en"), QStringLiteral("1.2.0_en_apple.md"));
    EXPECT_EQ(Changelog::getChangelog("1.3.0", "en"), std::nullopt);
}

TEST(StatsConfigTest, HoldsTheTelemetrySettings) {
    const TambStatusConfig config = StatsConfig::config();
    EXPECT_EQ(config.appKey, QStringLiteral("5e55a83acdf8d53348eb34285d828b12"));
    EXPECT_TRUE(config.serviceBaseUrl.isEmpty()) << "telemetry stays off without a base URL";
    EXPECT_EQ(config.heartbeatIntervalSeconds, 30);
    EXPECT_FALSE(config.firstSwitch);
    EXPECT_EQ(config.sessionSpanSeconds, 1800);
    EXPECT_TRUE(config.secondSwitch);
    EXPECT_EQ(config.requestTimeoutSeconds, 10);
}

TEST(DarwinEngineBuildTest, ReleaseUrlsAreFormedFromTheRepositoryAndTag) {
    const DarwinEngineBuild build = makeDarwinEngineBuild(QStringLiteral("https://code.example"),
                                                          QStringLiteral("maker/engine-build"));
    // Base address, repository, "/releases/download/" and tag joined; the other addresses below
    // add a slash and a file name to this.
    const QString release = QStringLiteral(
        "https://code.example/maker/engine-build/releases/download/v0.41.0-kestro.rc8");
    EXPECT_EQ(build.releaseFiles(), release);
    EXPECT_EQ(build.sourcesManifestUrl(), release + "/SOURCES.json");
    // The archive name uses the repository's last part, "engine-build" out of
    // "maker/engine-build", followed by the tag. The title below is made of the same two parts.
    EXPECT_EQ(build.buildScriptsSourceUrl(), release + "/engine-build-v0.41.0-kestro.rc8.tar.xz");
    EXPECT_EQ(build.ffmpegPatchesUrl(), release + "/patches-v0.41.0-kestro.rc8.tar.xz");
    EXPECT_EQ(build.buildRepoTitle(), QStringLiteral("engine-build v0.41.0-kestro.rc8"));
    EXPECT_EQ(build.mpv.sourceUrl, release + "/src-mpv-c04b0880f.tar.xz");
    // ASSERT rather than EXPECT, since the lines below index up to 8 and must not run on a shorter
    // list.
    ASSERT_EQ(build.libraries.size(), 10u);
    EXPECT_EQ(build.libraries[7].id, QStringLiteral("mbedtls"));
    EXPECT_EQ(build.libraries[7].sourceUrl, release + "/mbedtls-3.6.7.tar.bz2");
    EXPECT_EQ(build.libraries[8].licenseChoices,
              (QStringList{"MPL-1.1", "GPL-2.0-or-later", "LGPL-2.1-or-later"}));
    // Without this count the loop would pass on an empty list, having checked nothing. Both
    // components point to the same source archive.
    ASSERT_EQ(build.embeddedComponents.size(), 2u);
    for (const auto& embedded : build.embeddedComponents) {
        EXPECT_EQ(embedded.sourceUrl, release + "/src-libplacebo-7.360.1.tar.xz");
    }
    // A library without alternative licenses has no list at all, not an empty one.
    EXPECT_EQ(build.libraries[0].licenseChoices, std::nullopt);
}

} // namespace
} // namespace kestro::test
