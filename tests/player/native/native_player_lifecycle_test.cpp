// Creation, the load hook holding a file back, disposal and the bitrate fallback's rules.
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <sys/stat.h>

#include "core/storage/bundled_subtitle_fonts.h"
#include "mpv/core_clients.h"
#include "native_player_fixture.h"
#include "player/native/core/fallback_bitrate_handler.h"
#include "player/player.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::runTaskFailure;

TEST_F(NativePlayerTest, CreationWritesTheEngineSettings) {
    PlayerConfiguration configuration;
    configuration.title = QStringLiteral("kestro test");
    // 2 to the power 20 is 1048576 bytes, expected below for both the forward and the backward
    // buffer.
    configuration.bufferSize = 1 << 20;
    configuration.renderSubtitles = false;
    configuration.protocolWhitelist = {QStringLiteral("file"), QStringLiteral("http")};
    NativePlayer& p = makePlayer(configuration);

    // libmpv answers in its own text forms: flags as yes or no, the timeout as a double with six
    // decimals.
    const std::pair<const char*, QString> expected[] = {
        {"idle", QStringLiteral("yes")},
        {"keep-open", QStringLiteral("yes")},
        {"title", QStringLiteral("kestro test")},
        {"demuxer-max-bytes", QStringLiteral("1048576")},
        {"demuxer-max-back-bytes", QStringLiteral("1048576")},
        {"sub-visibility", QStringLiteral("no")},
        {"secondary-sub-visibility", QStringLiteral("no")},
        {"sub-ass", QStringLiteral("no")},
        {"ytdl", QStringLiteral("no")},
        {"load-scripts", QStringLiteral("no")},
        {"load-stats-overlay", QStringLiteral("no")},
        {"load-osd-console", QStringLiteral("no")},
        {"load-auto-profiles", QStringLiteral("no")},
        {"config", QStringLiteral("yes")},
        {"cache-on-disk", QStringLiteral("yes")},
        {"network-timeout", QStringLiteral("5.000000")},
        {"vid", QStringLiteral("no")},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(runTask(p.getProperty(QString::fromLatin1(name))).toStdString(),
                  value.toStdString())
            << name;
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("demuxer-lavf-o"))).toStdString(),
              // libmpv reads the brackets as quotes of the list value.
              "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
              "protocol_whitelist=file,http");
    // libmpv's configuration and cache folders are ours, in the app's cache folder; the
    // configuration folder holds the fonts folder libass reads.
    const QString configDir = runTask(p.getProperty(QStringLiteral("config-dir")));
    EXPECT_TRUE(configDir.startsWith(xdg.appCacheDir())) << configDir.toStdString();
    EXPECT_TRUE(QFileInfo(configDir + QStringLiteral("/fonts")).isDir());
    EXPECT_TRUE(runTask(p.getProperty(QStringLiteral("cache-dir"))).startsWith(xdg.appCacheDir()));
}

TEST_F(NativePlayerTest, TheEngineFontsFolderLinksTheBundledFonts) {
    NativePlayer& p = makePlayer();
    const QString configDir = runTask(p.getProperty(QStringLiteral("config-dir")));
    // Private, and nothing in it but the fonts folder, whose font is the bundled file itself.
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(configDir), &folder), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits; 0700 leaves
    // access to the owner alone.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // Hidden entries are listed too, so a stray dot file would fail the test.
    EXPECT_EQ(QDir(configDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("fonts")});
    const QString font = QStringLiteral("/NotoSansCJK-Regular.ttc");
    struct stat linked {};
    struct stat bundled {};
    ASSERT_EQ(::lstat(QFile::encodeName(configDir + QStringLiteral("/fonts") + font), &linked), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(bundledSubtitleFontsDirectory() + font), &bundled), 0);
    // One inode number means a hard link: a copy would have its own, and so would a symbolic link,
    // as lstat looks at the link itself.
    EXPECT_EQ(linked.st_ino, bundled.st_ino);
}

TEST_F(NativePlayerTest, AHeldLoadHookKeepsTheFileFromPlaying) {
    NativePlayer& p = makePlayer();
    // Lives outside the hook, which captures it by reference, and must last until the hook has
    // resumed.
    SharedFuture<void>::Promise release;
    int held = 0;
    p.addLoadHook([&]() -> QCoro::Task<> {
        ++held;
        // Kept in the coroutine's frame, so the future stays alive across the wait.
        const SharedFuture<void> released = release.future();
        co_await released;
    });
    const QString path = clip({.duration = 3000ms});
    // Started but not waited for here, because the hook is released only after the checks below.
    const SharedFuture<void> opened = SharedFuture<void>::fromTask(p.open(Media(path)));
    ASSERT_TRUE(until([&] { return held == 1; }));

    // While held, libmpv does not load the file; the raw access still answers.
    test::processEventsFor(500ms);
    EXPECT_EQ(p.state().duration, 0us);
    EXPECT_EQ(p.state().position, 0us);
    // Not idle although nothing plays: libmpv has taken up the file and is waiting in the hook.
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("idle-active"))), QStringLiteral("no"));
    runTask(p.setProperty(QStringLiteral("volume"), QStringLiteral("50")));
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("volume"))), QStringLiteral("50.000000"));

    release.complete();
    ASSERT_TRUE(until([&] { return p.state().position > 300ms; }));
    // The count is in microseconds: 3000 ms is 3,000,000, with 100 ms of tolerance for the clip's
    // real length.
    EXPECT_NEAR(double(p.state().duration.count()), 3'000'000.0, 100'000.0);
    runTask(opened.wait());
}

TEST_F(NativePlayerTest, AfterDisposalEveryOperationIsRefused) {
    NativePlayer& p = makePlayer();
    const qint64 address = runTask(p.handle());
    // Recorder sets done when the stream closes, which disposal must bring about before it
    // finishes.
    Recorder<bool> playing(p.stream().playing);
    int released = 0;
    p.addReleaseCallback([&]() -> QCoro::Task<> {
        ++released;
        co_return;
    });

    runTask(p.dispose());
    EXPECT_TRUE(playing.done);
    EXPECT_EQ(released, 1);

    // Functions rather than tasks, so that each operation starts inside the loop under its own
    // trace number. A second dispose() is one of them: it is refused like the rest and must not
    // run the release callback again.
    const std::function<QCoro::Task<>()> operations[] = {
        [&] { return p.open(Media(QStringLiteral("av://lavfi/anullsrc"))); },
        [&] { return p.play(); },
        [&] { return p.pause(); },
        [&] { return p.seek(1s); },
        [&] { return p.setRate(1.0); },
        [&] { return p.setAudioTrack(AudioTrack::autoTrack()); },
        [&] { return p.setVideoTrack(VideoTrack::autoTrack()); },
        [&] { return p.setSubtitleTrack(SubtitleTrack::autoTrack()); },
        [&] { return p.stop(); },
        [&] { return p.dispose(); },
        [&] { return p.command({QStringLiteral("stop")}); },
        [&] { return p.command({QStringLiteral("stop")}, false); },
        [&] { return p.setProperty(QStringLiteral("pause"), QStringLiteral("yes")); },
        [&] {
            return p.observeProperty(QStringLiteral("speed"),
                                     [](QString) -> QCoro::Task<> { co_return; });
        },
    };
    for (std::size_t i = 0; i < std::size(operations); ++i) {
        SCOPED_TRACE(i);
        const std::exception_ptr failure = runTaskFailure(operations[i]());
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const PlayerDisposedError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("[Player] has been disposed"));
        }
    }
    // Stands apart from the list because it returns a value and the list holds tasks without one.
    EXPECT_THROW(runTask(p.getProperty(QStringLiteral("pause"))), PlayerDisposedError);
    // The old address is still answered, and the core goes a few seconds later.
    EXPECT_EQ(runTask(p.handle()), address);
    EXPECT_EQ(released, 1);
    // coreDestroyed() completes only after the delay, so the wait gets that delay plus 10 s of
    // margin.
    runTask(p.coreDestroyed().wait(), NativePlayer::coreDestroyDelay() + 10s);
    EXPECT_EQ(CoreClients::of(reinterpret_cast<mpv_handle*>(address)), nullptr);
}

TEST_F(NativePlayerTest, OperationsOfAllPlayersRunOneAtATime) {
    NativePlayer& p = makePlayer();
    std::vector<QString> order;
    // Holds the process-wide lock while an operation of the player is queued behind it.
    const auto holder = [&]() -> QCoro::Task<> {
        // The lease is a local of the coroutine, so the lock is held through the sleep and given
        // back when the coroutine ends.
        AsyncMutex::Lease lease = co_await NativePlayer::lock().lock();
        order.push_back(QStringLiteral("holder"));
        co_await QCoro::sleepFor(200ms);
        order.push_back(QStringLiteral("holder done"));
    };
    // This and holder are named locals because a coroutine reads a lambda's captures through the
    // lambda object, which has to outlive the task.
    const auto pauseThenRecord = [&]() -> QCoro::Task<> {
        co_await p.pause();
        order.push_back(QStringLiteral("pause"));
    };
    // A task runs at once up to its first wait, so the holder has the lock before pause() asks for
    // it.
    const SharedFuture<void> held = SharedFuture<void>::fromTask(holder());
    const SharedFuture<void> paused = SharedFuture<void>::fromTask(pauseThenRecord());
    // The raw access does not wait for the lock.
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("idle"))), QStringLiteral("yes"));
    // Only the holder's first entry is there: its 200 ms are not over and pause() is still queued.
    EXPECT_EQ(order.size(), 1u);
    runTask(paused.wait());
    runTask(held.wait());
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("holder"), QStringLiteral("holder done"),
                                           QStringLiteral("pause")}));
}

TEST_F(NativePlayerTest, ThePlayerFrontMakesANativePlayer) {
    // The fixture's player member stays empty here, so TearDown does not dispose this one; the
    // test does it, and adds the core to the list that later tests wait on.
    Player front{PlayerConfiguration{}};
    auto* native = dynamic_cast<NativePlayer*>(&front.platform());
    ASSERT_NE(native, nullptr);
    const qint64 address = runTask(front.handle());
    EXPECT_NE(address, 0);
    runTask(front.dispose());
    EXPECT_TRUE(native->isDisposed());
    lingeringCores().push_back(native->coreDestroyed());
}

TEST(FallbackBitrateHandlerTest, EstimatesOnlyLocalAudioFilesOfKnownKinds) {
    test::TempDir temp;
    // 4,000,000 bytes are 32,000,000 bits, which over 100 whole seconds gives the 320,000 expected
    // at the end.
    const QByteArray bytes(4'000'000, 'x');
    const struct {
        QString name;
        bool supported;
    } cases[] = {
        {QStringLiteral("song.flac"), true}, {QStringLiteral("SONG.FLAC"), true},
        {QStringLiteral("a.m4a"), true},     {QStringLiteral("a.aac"), true},
        {QStringLiteral("a.ogg"), true},     {QStringLiteral("a.Opus"), true},
        {QStringLiteral("a.mp3"), false},    {QStringLiteral("a.mkv"), false},
        {QStringLiteral("flac"), false},
    };
    // Case does not matter, and the last name, flac, has no dot and so no extension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The file has to exist, as a missing one is refused whatever its name.
        const QString path = temp.writeFile(c.name, bytes);
        EXPECT_EQ(FallbackBitrateHandler::supported(path), c.supported);
        EXPECT_EQ(FallbackBitrateHandler::supported(QUrl::fromLocalFile(path).toString()),
                  c.supported);
    }
    // Remote and missing files are not estimated.
    EXPECT_FALSE(FallbackBitrateHandler::supported(QStringLiteral("http://127.0.0.1/a.flac")));
    EXPECT_FALSE(FallbackBitrateHandler::supported(temp.filePath(QStringLiteral("gone.flac"))));

    // Written by the loop above, so it already holds those bytes. 900 ms makes 0 whole seconds,
    // hence no value rather than a division by zero.
    const QString flac = temp.filePath(QStringLiteral("song.flac"));
    // Bits over whole seconds: 100.9 s counts as 100.
    EXPECT_EQ(runTask(FallbackBitrateHandler::calculateBitrate(flac, 100'900ms)), 320'000.0);
    // Under a second there is nothing to divide by yet.
    EXPECT_EQ(runTask(FallbackBitrateHandler::calculateBitrate(flac, 900ms)), std::nullopt);
}

} // namespace
} // namespace kestro::velune
