// The player's values: the media header cache, URI normalisation, track identity and the
// state's copy rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>
#include <concepts>
#include <memory>
#include <optional>

#include "player/models/audio_device.h"
#include "player/models/media/media_native.h"
#include "player/models/player_state.h"
#include "player/models/track.h"
#include "support/temp_dir.h"

namespace kestro::velune {
namespace {

// Checks how the player's plain values compare, copy, normalise and print, with no player or
// libmpv behind them. The header cache lives outside the Media objects and is keyed by URI, so
// which objects are alive at each step decides what a headerless Media reads back, and the order
// of constructions, assignments and resets must stay as it is. Tracks, audio devices and states
// are built in place. Absent fields print as null, and copyWith takes them as not given.
const QString kStream =
    QStringLiteral("https://media.example.test/Videos/42/stream.mkv?static=true");

TextMap headers(const QString& token) {
    return TextMap{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token},
                   {QStringLiteral("X-Client"), QStringLiteral("Kestro")}};
}

TEST(MediaCacheTest, HeaderlessMediaTakeTheHeadersOfLiveMediaForTheSameUri) {
    // Held by pointer so that reset() can end its life at a chosen step instead of at the end of
    // the scope.
    auto opened = std::make_unique<Media>(kStream, headers(QStringLiteral("one")));
    {
        // What the loading hook does: a Media from the path libmpv opens, without headers.
        const Media fromHook(kStream);
        EXPECT_EQ(fromHook.httpHeaders(), headers(QStringLiteral("one")));

        // Newer headers replace the cached ones for every later headerless Media.
        const Media reopened(kStream, headers(QStringLiteral("two")));
        EXPECT_EQ(Media(kStream).httpHeaders(), headers(QStringLiteral("two")));
        // A copy is one more live Media but leaves the cache alone.
        const Media copyOfFirst = *opened;
        // opened carries token one, so a copy that wrote its own headers back would turn this
        // answer from two to one.
        EXPECT_EQ(Media(kStream).httpHeaders(), headers(QStringLiteral("two")));
    }
    // A copy keeps the entry alive after its original is gone.
    auto copy = std::make_unique<Media>(*opened);
    // The block's Media are gone by now, so opened and copy are the two left and the count falls
    // from two to one.
    opened.reset();
    EXPECT_TRUE(Media(kStream).httpHeaders().has_value());
    // The count reaches zero here, and the check's own headerless Media finds nothing to take.
    copy.reset();
    EXPECT_FALSE(Media(kStream).httpHeaders().has_value()) << "the last Media took the entry along";

    // Assignment moves the count from one URI to the other.
    Media other(QStringLiteral("https://other.example.test/a.mkv"), headers(QStringLiteral("x")));
    Media assigned(kStream, headers(QStringLiteral("three")));
    // assigned was the only live Media for kStream, so its entry goes, while the other URI now
    // counts two.
    assigned = other;
    EXPECT_FALSE(Media(kStream).httpHeaders().has_value());
    // Both sides name the same URI already, so the count has to come out unchanged and the headers
    // have to survive.
    other = assigned;
    EXPECT_EQ(Media(QStringLiteral("https://other.example.test/a.mkv")).httpHeaders(),
              headers(QStringLiteral("x")));
}

TEST(MediaCacheTest, TheTextFormShowsNoSecrets) {
    const Media media(QStringLiteral("https://user:pw@media.example.test/v.mkv?api_key=SECRETKEY"),
                      headers(QStringLiteral("TOKEN123")));
    const QString text = media.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Media("))) << qPrintable(text);
    EXPECT_TRUE(text.contains(
        QStringLiteral("httpHeaders: {Authorization: <redacted>, X-Client: <redacted>}")))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral(", start: null, end: null)"))) << qPrintable(text);
    for (const char* secret : {"TOKEN123", "SECRETKEY", "pw@"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << qPrintable(text);
}

TEST(MediaUriTest, ResourcesNormaliseByWhatTheyName) {
    // The kind depends on what exists on disk: a file URL to a missing path comes out as other,
    // unchanged.
    test::TempDir temp;
    const QString file = temp.writeFile(QStringLiteral("my clip.mkv"), "x");
    const QString folder = temp.makeDir(QStringLiteral("season 1"));
    struct Case {
        QString resource;
        QString normalised;
        UriKind kind;
    };
    // A file URL turns into a plain path, but a folder URL keeps its form. Network URLs get a
    // lower-case scheme and host and an encoded space, and other schemes pass through as written.
    const std::vector<Case> cases = {
        {QUrl::fromLocalFile(file).toString(), file, UriKind::localFile},
        {file, file, UriKind::localFile},
        {folder + QLatin1Char('/'), folder + QLatin1Char('/'), UriKind::localDirectory},
        {QUrl::fromLocalFile(folder).toString(), QUrl::fromLocalFile(folder).toString(),
         UriKind::localDirectory},
        {QStringLiteral("HTTPS://Media.Example.test/a b.mkv"),
         QStringLiteral("https://media.example.test/a%20b.mkv"), UriKind::networkUrl},
        {QStringLiteral("SMB://nas/share/x.mkv"), QStringLiteral("smb://nas/share/x.mkv"),
         UriKind::networkUrl},
        {QStringLiteral("av://lavfi/color=c=black:s=16x16:d=0.1"),
         QStringLiteral("av://lavfi/color=c=black:s=16x16:d=0.1"), UriKind::other},
        {QStringLiteral("fd://3"), QStringLiteral("fd://3"), UriKind::other},
        {QStringLiteral("file:///nonexistent/x.mkv"), QStringLiteral("file:///nonexistent/x.mkv"),
         UriKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyUri(c.resource).kind, c.kind) << qPrintable(c.resource);
        EXPECT_EQ(Media::normalizeURI(c.resource), c.normalised) << qPrintable(c.resource);
    }
    // Equality and hashing follow the normalised URI.
    EXPECT_EQ(Media(QUrl::fromLocalFile(file).toString()), Media(file));
    EXPECT_EQ(qHash(Media(QUrl::fromLocalFile(file).toString())), qHash(Media(file)));
}

TEST(TrackTest, IdentityDependsOnKindIdAndOrigin) {
    // Checked at compile time: comparing tracks of different kinds must not build at all, rather
    // than give false.
    static_assert(!std::equality_comparable_with<VideoTrack, AudioTrack>);
    static_assert(!std::equality_comparable_with<AudioTrack, SubtitleTrack>);

    VideoTrack described;
    described.id = QStringLiteral("1");
    described.codec = QStringLiteral("h264");
    VideoTrack bare;
    bare.id = QStringLiteral("1");
    EXPECT_EQ(described, bare) << "tracks of a kind are the same by id";
    EXPECT_EQ(qHash(described), qHash(bare));

    const SubtitleTrack external = SubtitleTrack::fromUri(QStringLiteral("https://x.test/a.srt"));
    SubtitleTrack embedded;
    // The same text as the external URI, so the id alone would make the two equal; the origin has
    // to tell them apart.
    embedded.id = QStringLiteral("https://x.test/a.srt");
    EXPECT_NE(external, embedded);
    EXPECT_TRUE(external.uri);
    EXPECT_FALSE(external.title.has_value());

    EXPECT_EQ(Tracks().video,
              (std::vector<VideoTrack>{VideoTrack::autoTrack(), VideoTrack::noTrack()}));
    // Only the first text counts for identity, and the default device hashes like one that starts
    // with auto.
    EXPECT_EQ(AudioDevice({QStringLiteral("auto"), QStringLiteral("one")}),
              AudioDevice({QStringLiteral("auto"), QStringLiteral("two")}));
    EXPECT_EQ(qHash(AudioDevice({QStringLiteral("auto"), QStringLiteral("one")})),
              qHash(AudioDevice()));

    const Track selected = Track().copyWith({.audio = AudioTrack::noTrack()});
    EXPECT_EQ(selected.audio, AudioTrack::noTrack());
    EXPECT_EQ(selected.video, VideoTrack::autoTrack());
    // Each absent field keeps its place as null, so adding or reordering a field changes this
    // text.
    EXPECT_EQ(
        described.toString(),
        QStringLiteral(
            "VideoTrack(1, null, null, image: null, albumart: null, isDefault: null, codec: h264, "
            "decoder: null, w: null, h: null, channelscount: null, channels: null, "
            "samplerate: null, fps: null, bitrate: null, rotate: null, par: null, "
            "audiochannels: null)"));
}

TEST(PlayerStateTest, CopyWithKeepsWhatIsNotGivenAndCannotClear) {
    PlayerState state = PlayerState().copyWith({.audioBitrate = 128000.0, .width = 1920});
    state.pitch = 2.0;
    state.shuffle = true;
    // An explicit nullopt reads the same as a field left out, so the bitrate of 128000 survives
    // and copyWith has no way to clear it.
    const PlayerState next = state.copyWith({.playing = true, .audioBitrate = std::nullopt});
    EXPECT_EQ(next.audioBitrate, 128000.0);
    EXPECT_EQ(next.width, 1920);
    EXPECT_TRUE(next.playing);
    EXPECT_EQ(next.pitch, 1.0) << "pitch, playlist mode and shuffle come back at their defaults";
    EXPECT_FALSE(next.shuffle);
    EXPECT_NE(next, state);

    const QString text = PlayerState().toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Player(playlist: Playlist(medias: [], index: 0), playing: false, completed: false, "
        "position: 0:00:00.000000, duration: 0:00:00.000000, volume: 100.0, rate: 1.0, pitch: 1.0, "
        "buffering: false, bufferingPercentage: 0.0, buffer: 0:00:00.000000, playlistMode: "
        "PlaylistMode.none")))
        << qPrintable(text);
    // A default state has two empty subtitle lines, hence a bare comma in the brackets; the text
    // between the two checked ends is left open.
    EXPECT_TRUE(text.endsWith(QStringLiteral("width: null, height: null, subtitle: [, ])")))
        << qPrintable(text);
}

} // namespace
} // namespace kestro::velune
