#include <gtest/gtest.h>

#include "domain/playback/run/scripted_run.h"
#include "presentation/pages/player/recording_subtitle_choice.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

struct TrackChoiceFixture : ::testing::Test, test::ScriptedRun {
    test::RecordingSubtitleChoice choice;

    void SetUp() override {
        start();
        services.subtitleChoice = &choice;
        services.subtitleLanguage = [] { return std::optional<QString>(QStringLiteral("ja")); };
    }
    static MediaSubtitleTrack track(QString id, std::optional<QString> url) {
        MediaSubtitleTrack t;
        t.id = id;
        t.language = QStringLiteral("en");
        t.displayTitle = QStringLiteral("English ") + id;
        t.isExternal = url.has_value();
        t.externalUrl = url;
        return t;
    }
};

// The handle's external files are loaded first; its default track wins when it lists it,
// else the preferred language does. Without a handle one is asked of the source.
TEST_F(TrackChoiceFixture, TheSubtitleGoesToTheHandlesDefaultElseToThePreferredLanguage) {
    struct Case {
        const char* name;
        bool withHandle;
        std::optional<QString> defaultId;
        QStringList expected;
    };
    const QStringList loads = {"stem m", "load http://127.0.0.2/s/7.srt en English 7"};
    for (const Case& c : {
             Case{"default", true, QStringLiteral("3"), loads + QStringList{"server default 3"}},
             Case{"default not listed", true, QStringLiteral("9"), loads + QStringList{"language ja"}},
             Case{"no handle", false, std::nullopt, {"stem m", "language ja"}},
         }) {
        choice.calls.clear();
        opener.calls.clear();
        server->handleLookups = 0;
        run->open.playbackHandle.reset();
        if (c.withHandle) {
            PlaybackHandle handle;
            handle.url = QStringLiteral("http://127.0.0.2/m.mkv");
            // An embedded track, an external file and an external entry without a URL.
            handle.subtitleTracks = {track("3", std::nullopt), track("7", "http://127.0.0.2/s/7.srt"),
                                     track("8", std::nullopt)};
            handle.subtitleTracks[2].isExternal = true;
            handle.defaultSubtitleTrackId = c.defaultId;
            run->open.playbackHandle = handle;
        }
        spawn(run->trackChooser().applySmartSubtitle(), QStringLiteral("test"));
        settle();
        tick(2000ms);
        EXPECT_EQ(choice.calls, c.expected) << c.name;
        EXPECT_EQ(opener.calls, c.withHandle ? QStringList{"markers"} : QStringList{}) << c.name;
        EXPECT_EQ(server->handleLookups, c.withHandle ? 0 : 1) << c.name;
    }
}

// A pass whose run closed, or went, while it looked the handle up chooses nothing after it.
TEST_F(TrackChoiceFixture, APassOfAClosedOrGoneRunChoosesNothing) {
    for (const bool gone : {false, true}) {
        choice.calls.clear();
        run->closing = false;
        SharedFuture<void>::Promise looking;
        server->heldHandle = looking.future();
        spawn(run->trackChooser().applySmartSubtitle(), QStringLiteral("test"));
        settle();
        if (gone)
            run.reset();
        else
            run->closing = true;
        looking.complete();
        settle();
        tick(2000ms);
        EXPECT_EQ(choice.calls, QStringList({"stem m"})) << (gone ? "gone" : "closed");
    }
}

} // namespace
} // namespace kestro
