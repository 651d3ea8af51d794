#include <QFileInfo>
#include <gtest/gtest.h>

#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "domain/engine/screenshot.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/pages/settings/cache_settings_tile_model.h"
#include "toolkit/async/shared_future.h"
#include "support/settings_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// The default speed picked on the settings page by keys, then a clip played by the registry's
// real player session.
using SettingsSpeedPlaybackTest = SettingsPlaybackFixture;

TEST_F(SettingsSpeedPlaybackTest, TheSpeedPickedByKeysIsTheEnginesWhileAClipPlays) {
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(takeKeyboard());
    focus("settingsPlaybackSpeed");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    processEventsFor(100ms);
    ASSERT_TRUE(focusedOn("tvMenuRow2")) << "the stored 1.0, \"1x (Normal)\", is marked and focused";
    // 1.5 is two entries below.
    for (int i = 0; i < 2; ++i)
        tap(XK_Down);
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return subtitleOf("settingsPlaybackSpeed") == "1.5x"; }));
    EXPECT_EQ(storedPrefs()["default_playback_speed"], 1.5);

    ASSERT_TRUE(playClip(60s)) << "no progress";
    auto& engine = static_cast<velune::NativePlayer&>(player->notifier().player().platform());
    EXPECT_TRUE(processEventsUntil([&] {
        return runTask(engine.getProperty(QStringLiteral("speed"))).toDouble() == 1.5;
    })) << runTask(engine.getProperty(QStringLiteral("speed"))).toStdString();
    player.reset();
}

// The storage row's clear while libmpv plays and screenshots of it are being saved: each save's
// file and row stay together, whichever of the two takes the cache first.
TEST_F(SettingsSpeedPlaybackTest, AClearDuringPlaybackNeverLeavesARowOnAMissingFile) {
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(playClip(60s)) << "no progress";
    ThumbnailService& thumbnails = container().read(thumbnailServiceProvider);
    MediaRefDao& refs = container().read(databaseProvider).mediaRefDao();
    const auto started = position();
    for (int i = 0; i < 6; ++i) {
        const std::optional<QByteArray> still =
            runTask(screenshotPlayerJpeg(&player->notifier().player()));
        ASSERT_TRUE(still && !still->isEmpty()) << "libmpv gave no screenshot";
        const QString path = QStringLiteral("/clip%1.mkv").arg(i);
        // Half the time the clear starts first, half the time the save.
        SharedFuture<void> cleared;
        if (i % 2 == 0)
            cleared = SharedFuture<void>::fromTask(clearThumbnailCaches(container()));
        const auto saved = SharedFuture<std::optional<QString>>::fromTask(
            thumbnails.saveScreenshotData(QStringLiteral("s1"), path, QStringLiteral("Clip"), *still));
        if (i % 2 == 1)
            cleared = SharedFuture<void>::fromTask(clearThumbnailCaches(container()));
        runTask(cleared.wait());
        runTask(saved.wait());
        for (int j = 0; j <= i; ++j) {
            const QString id = QStringLiteral("s1:/clip%1.mkv").arg(j);
            const std::optional<MediaRefRow> row = runTask(refs.getMediaRefById(id));
            if (row && row->thumbnail)
                EXPECT_TRUE(QFileInfo::exists(ThumbnailPathHelper::toAbsolutePathSync(*row->thumbnail)))
                    << id.toStdString() << " names " << row->thumbnail->toStdString();
        }
        timers.advance(20ms);
    }
    EXPECT_TRUE(processEventsUntil([&] {
        timers.advance(20ms);
        return position() > started;
    })) << "playback went on";
    player.reset();
}

} // namespace
} // namespace kestro::test
