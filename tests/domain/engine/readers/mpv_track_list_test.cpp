// Track lists from libmpv's JSON and, when that cannot be parsed, field by field through the
// engine channel; the subtitle codec and language tests; and the reader against a real player.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <algorithm>
#include <map>

#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_decoder_capability.h"
#include "domain/engine/mpv_track_list.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {

// gtest finds this by argument-dependent lookup, which does not see names in a nested unnamed
// namespace, so it has to stay above that namespace. It makes a failed comparison print the
// entry's own text.
void PrintTo(const MpvTrackEntry& entry, std::ostream* out) {
    *out << entry.toString().toStdString();
}

namespace {

using namespace std::chrono_literals;
using test::runTask;

// A channel backend that answers reads from a table (an unknown name reads as the empty
// text) and records what was read; writes and observations are refused.
class TrackTableBackend final : public MpvObservingBackend {
public:
    // The list behind reads is borrowed and written on each read, so it must outlive the backend
    // and the channel that owns it.
    TrackTableBackend(std::map<QString, QString> values, QStringList* reads, bool failReads = false)
        : values_(std::move(values)), reads_(reads), failReads_(failReads) {}
    int setAsync(quint64, const QString&, const QString&) override { return -1; }
    int commandAsync(quint64, const QStringList&) override { return -1; }
    int observe(quint64, const QString&) override { return -1; }
    // The names are recorded before the failure check, so a read that fails still counts in the
    // tests that look at the number of reads.
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds) override {
        *reads_ += names;
        // A failed read gives no map at all, which differs from an unknown name, whose entry is
        // present with an empty text.
        if (failReads_)
            co_return std::nullopt;
        MpvPropertyTexts texts;
        for (const QString& name : names) {
            const auto found = values_.find(name);
            texts.insert(name, found == values_.end() ? QString() : found->second);
        }
        co_return texts;
    }

private:
    std::map<QString, QString> values_;
    QStringList* reads_;
    bool failReads_;
};

class ChannelReaderTest : public ::testing::Test {
protected:
    // Each call replaces the channel, so a pointer from an earlier call is dead afterwards. The
    // recorded reads are kept, so a test that calls this in a loop has to clear them itself.
    MpvChannel* channelWith(std::map<QString, QString> values, bool failReads = false) {
        channel = std::make_unique<MpvChannel>();
        channel->setBackend(std::make_unique<TrackTableBackend>(std::move(values), &reads, failReads),
                            false);
        return channel.get();
    }
    // Declared before the channel, hence destroyed after it: the backend inside the channel holds
    // a pointer to this list.
    QStringList reads;
    std::unique_ptr<MpvChannel> channel;
};

// Sets only the id and the type. Comparing a parsed entry with a bare sub(4) therefore also proves
// that its other fields stayed at their defaults.
MpvTrackEntry sub(qint64 id) {
    MpvTrackEntry entry;
    entry.id = id;
    entry.type = QStringLiteral("sub");
    return entry;
}

TEST(MpvTrackListParseTest, ReadsEveryFieldByItsRule) {
    // The src-id 2.0 of the second track is expected as 2: a number written with a decimal point
    // counts as an integer when it has no fraction. The third track gives values of the wrong kind
    // for its flags, such as "yes", 1 and "true".
    const std::vector<MpvTrackEntry> tracks = parseMpvTrackList(QStringLiteral(R"([
        {"id": 1, "type": "video", "codec": "h264", "selected": true, "ff-index": 0},
        {"id": 3, "type": "sub", "src-id": 2.0, "ff-index": 4, "external": true,
         "external-filename": "/media/a.eng.srt", "codec": "subrip", "lang": "eng",
         "title": "Full", "default": true, "forced": true, "selected": true},
        {"id": 4, "type": "sub", "external": "yes", "default": 1, "selected": "true",
         "codec": "", "lang": "", "title": "", "external-filename": "", "src-id": "5"}
    ])"));
    ASSERT_EQ(tracks.size(), 3u);
    // Comparing the text pins the printed form as well, with absent values shown as null. The
    // title, the file name and the default and forced flags do not appear in it here, so the next
    // track is compared field by field instead.
    EXPECT_EQ(tracks[0].toString(),
              "MpvTrackEntry(video#1 src=null ff=0 codec=h264 lang=null ext=false sel=true)");

    MpvTrackEntry full = sub(3);
    full.srcId = 2;
    full.ffIndex = 4;
    full.external = true;
    full.externalFilename = QStringLiteral("/media/a.eng.srt");
    full.codec = QStringLiteral("subrip");
    full.lang = QStringLiteral("eng");
    full.title = QStringLiteral("Full");
    full.isDefault = full.forced = full.selected = true;
    EXPECT_EQ(tracks[1], full);
    // Equal entries must hash alike, or a QSet would keep both. The set of two equal entries
    // further down depends on this together with the equality operator.
    EXPECT_EQ(qHash(tracks[1]), qHash(full));
    // Only JSON true sets a flag, and empty texts and non-numbers are absent.
    EXPECT_EQ(tracks[2], sub(4));
    EXPECT_NE(qHash(tracks[2]), qHash(tracks[1]));
    EXPECT_EQ(QSet<MpvTrackEntry>({tracks[1], full}).size(), 1);
}

TEST(MpvTrackListParseTest, SkipsElementsWithoutAnIntegralIdOrATextType) {
    struct Row {
        const char* element;
        std::optional<qint64> id; // nothing: skipped
    };
    // Both 1e300 and 18446744073709551615 (2^64 - 1) are valid JSON numbers but lie above the
    // qint64 maximum of 2^63 - 1. They must be skipped, not wrapped or clamped into some other id.
    // The last two rows are elements that are not objects at all.
    const Row rows[] = {
        {R"({"id": 3.0, "type": "sub"})", 3},
        {R"({"id": 3.5, "type": "sub"})", std::nullopt},
        {R"({"id": "3", "type": "sub"})", std::nullopt},
        {R"({"id": 1e300, "type": "sub"})", std::nullopt},
        {R"({"id": 18446744073709551615, "type": "sub"})", std::nullopt},
        {R"({"type": "sub"})", std::nullopt},
        {R"({"id": 2})", std::nullopt},
        {R"({"id": 2, "type": 7})", std::nullopt},
        {R"(["id", 2])", std::nullopt},
        {R"(5)", std::nullopt},
    };
    for (const Row& row : rows) {
        // Each element becomes the only one in its list, so a skipped element shows as an empty
        // result.
        const auto tracks = parseMpvTrackList(QStringLiteral("[%1]").arg(row.element));
        if (row.id) {
            // An ASSERT, since the next line indexes the first track. It leaves the whole test, so
            // the rows after a failing one are not run.
            ASSERT_EQ(tracks.size(), 1u) << row.element;
            EXPECT_EQ(tracks[0].id, *row.id) << row.element;
        } else {
            EXPECT_TRUE(tracks.empty()) << row.element;
        }
    }
}

TEST(MpvTrackListParseTest, UnusableTextGivesNothingButAnEmptyListIsAList) {
    // An object, a quoted "[]" and null are all valid JSON, yet none is an array, so they are
    // refused just like broken text. The optional keeps "no usable list" apart from "a list
    // without tracks"; parseMpvTrackList turns unusable text into an empty vector, so a caller
    // that needs the difference must use the try form.
    for (const char* text :
         {"", "   \n", "{not json", R"({"id": 1, "type": "sub"})", "\"[]\"", "null"}) {
        EXPECT_FALSE(tryParseMpvTrackList(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_TRUE(parseMpvTrackList(QString::fromUtf8(text)).empty()) << text;
    }
    const auto empty = tryParseMpvTrackList(QStringLiteral(" [] "));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST_F(ChannelReaderTest, AParsedTrackListNeedsNoOtherRead) {
    MpvChannel* c = channelWith({{"track-list", R"([{"id": 1, "type": "audio", "lang": "jpn"}])"}});
    const std::vector<MpvTrackEntry> tracks = runTask(readMpvTrackListFrom(c));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].lang, QStringLiteral("jpn"));
    // Comparing the list of names, not only the result, fails the test as soon as the count or a
    // single field is requested besides the list.
    EXPECT_EQ(reads, QStringList{"track-list"});
}

TEST_F(ChannelReaderTest, AnUnparsableTrackListIsReadFieldByField) {
    // Track 1 has a type but no numeric id, and track 3 has an id but an empty type, so neither is
    // kept. Numbers and the codec are trimmed (" 4 ", " 2 ", " subrip "), and the ff-index "nope"
    // reads as absent. Flags follow another rule than in JSON: here the texts "yes" and "true"
    // both set one.
    MpvChannel* c = channelWith({
        {"track-list", "garbled"},          {"track-list/count", " 4 "},
        {"track-list/0/id", "1"},           {"track-list/0/type", "video"},
        {"track-list/0/selected", "yes"}, // never read for video
        {"track-list/1/id", "x"},         // skipped
        {"track-list/1/type", "audio"},     {"track-list/2/id", " 2 "},
        {"track-list/2/type", "sub"},       {"track-list/2/src-id", "7"},
        {"track-list/2/ff-index", "nope"},  {"track-list/2/external-filename", "/media/a.srt"},
        {"track-list/2/codec", " subrip "}, {"track-list/2/lang", "ger"},
        {"track-list/2/external", "yes"},   {"track-list/2/default", "true"},
        {"track-list/2/forced", "no"},      {"track-list/2/selected", "yes"},
        {"track-list/3/id", "5"},           {"track-list/3/type", ""}, // skipped
    });
    const std::vector<MpvTrackEntry> tracks = runTask(readMpvTrackListFrom(c));
    // Neither selected nor any other detail is set, although the table offers "yes" for the video
    // track: only subtitles get more than an id and a type.
    MpvTrackEntry video;
    video.id = 1;
    video.type = QStringLiteral("video");
    MpvTrackEntry subtitle = sub(2);
    subtitle.srcId = 7;
    subtitle.externalFilename = QStringLiteral("/media/a.srt");
    subtitle.codec = QStringLiteral("subrip");
    subtitle.lang = QStringLiteral("ger");
    subtitle.external = subtitle.isDefault = subtitle.selected = true;
    EXPECT_EQ(tracks, (std::vector<MpvTrackEntry>{video, subtitle}));
    // The whole list and the count, two reads per video or audio track and twelve per subtitle.
    EXPECT_EQ(reads.size(), 2 + 3 * 2 + 12);
}

TEST_F(ChannelReaderTest, NoCountOrAFailingChannelGivesTheEmptyList) {
    for (const char* count : {"", "0", "-2", "many"}) {
        // The list belongs to the fixture and grows over the loop; without this the count of two
        // would hold for the first row only.
        reads.clear();
        // The table holds a complete track 0 on purpose: a reader that went on despite the bad
        // count would find it and return a track. The two reads allowed are the list and the
        // count.
        MpvChannel* c = channelWith({{"track-list", ""},
                                     {"track-list/count", count},
                                     {"track-list/0/id", "1"},
                                     {"track-list/0/type", "video"}});
        EXPECT_TRUE(runTask(readMpvTrackListFrom(c)).empty()) << count;
        EXPECT_EQ(reads.size(), 2) << count;
    }
    EXPECT_TRUE(runTask(readMpvTrackListFrom(channelWith({}, true))).empty());
}

TEST(SubtitleCodecTest, BitmapAndPgsCodecs) {
    struct Row {
        std::optional<QString> codec;
        bool bitmap;
        bool pgs;
    };
    // In these rows a PGS codec is also a bitmap one, but DVD, DVB and XSUB subtitles are bitmap
    // without being PGS. Upper and mixed case are accepted. An absent or empty codec is neither,
    // so a false answer does not prove a text subtitle.
    const Row rows[] = {
        {std::nullopt, false, false}, {"hdmv_pgs_subtitle", true, true},
        {"PGSSUB", true, true},       {"S_HDMV/PGS", true, true},
        {"sup", true, true},          {"dvd_subtitle", true, false},
        {"VobSub", true, false},      {"dvb_subtitle", true, false},
        {"xsub", true, false},        {"subrip", false, false},
        {"ass", false, false},        {" sup", false, false}, // not trimmed: no longer "sup"
        {"", false, false},
    };
    for (const Row& row : rows) {
        const std::string label = row.codec ? row.codec->toStdString() : "absent";
        EXPECT_EQ(isBitmapSubtitleCodec(row.codec), row.bitmap) << label;
        EXPECT_EQ(isPgsSubtitleCodec(row.codec), row.pgs) << label;
    }
}

TEST(SubtitleCodecTest, CompatibleCodecs) {
    struct Row {
        std::optional<QString> a;
        std::optional<QString> b;
        bool compatible;
    };
    // Both names are trimmed and compared without case, so " SRT " equals "subrip", unlike in the
    // bitmap test above. Different names for one format match, and two different known formats do
    // not, even if both are bitmaps ("dvdsub" and "pgs"). An absent or blank codec rules nothing
    // out, and a name outside the known set conflicts only when one side is bitmap and the other
    // text.
    const Row rows[] = {
        {"hdmv_pgs_subtitle", "PGS", true}, {" SRT ", "subrip", true},   {"ssa", "ass", true},
        {"tx3g", "mov_text", true},         {"vtt", "webvtt", true},     {"subrip", "ass", false},
        {"subrip", "text", true},    // outside the known set
        {"pgssub", "subrip", false}, // bitmap against text
        {"dvdsub", "xsub", true},    // both bitmap, one outside the known set
        {"dvdsub", "pgs", false},           {std::nullopt, "pgs", true}, {"  ", "pgs", true},
        {"eia_608", "text", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(codecsCompatible(row.a, row.b), row.compatible)
            << row.a.value_or("absent").toStdString() << " / "
            << row.b.value_or("absent").toStdString();
        // The same pair the other way round, so a rule that looks at only one of its arguments is
        // caught.
        EXPECT_EQ(codecsCompatible(row.b, row.a), row.compatible) << "not symmetric";
    }
}

TEST(LanguageCodeTest, SameLanguageAcrossTheCodeForms) {
    struct Row {
        std::optional<QString> a;
        std::optional<QString> b;
        bool same;
    };
    // Two- and three-letter codes of a language match, as do both three-letter forms of French and
    // the old and new codes for Hebrew. The relation is not reflexive: "en-US" does not match
    // itself, and two absent codes do not match either, so a true answer means that a language was
    // recognised on both sides or, as with "xx", that the plain codes are equal.
    const Row rows[] = {
        {"ger", "de", true},
        {"Chi", "zh", true},
        {"eng", " EN ", true},
        {"fre", "fra", true},
        {"en", "fr", false},
        {"en-US", "en-US", false},
        {std::nullopt, std::nullopt, false},
        {"xx", "xx", true},
        {"iw", "he", true},
        {"en", std::nullopt, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isSameLanguageCode(row.a, row.b), row.same)
            << row.a.value_or("absent").toStdString() << " / "
            << row.b.value_or("absent").toStdString();
    }
}

// The readers over a real player's engine channel, on a clip with two audio tracks and a
// subtitle, plus an external subtitle file.
class RealPlayerReaderTest : public test::TempDirTest {
protected:
    void SetUp() override { velune::Velune::ensureInitialized(); }
    void TearDown() override {
        // The player is still null when the test stopped before creating it. dispose is a task, so
        // it is run to its end here, before the fixture's pointer destroys the player.
        if (front)
            runTask(front->dispose());
    }
    std::unique_ptr<velune::Player> front;
};

TEST_F(RealPlayerReaderTest, TracksAndDecodersOfThePlayingFile) {
    // The clip brings one video, two audio and one subtitle track. Together with the file added
    // later that makes the five tracks the test waits for.
    const QString clip =
        test::ClipMaker(temp.path())
            .make(test::ClipPlan{
                .duration = 4000ms,
                .audio = {.language = QStringLiteral("eng"), .title = QStringLiteral("Main")},
                .extraAudioTracks = {{.language = QStringLiteral("jpn"),
                                      .title = QStringLiteral("Dub")}},
                .subtitle = test::ClipSubtitle{.language = QStringLiteral("ger")},
            });
    const QString external = temp.path() + QStringLiteral("/extra.srt");
    {
        // The scope ends the file's life, which flushes the text to disk before mpv is told to
        // load it.
        QFile file(external);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:03,000\nExtra\n\n");
    }
    front = std::make_unique<velune::Player>(velune::PlayerConfiguration{});
    // Properties and commands are sent through the native player, so the platform object behind
    // the front has to be of that type.
    auto* native = dynamic_cast<velune::NativePlayer*>(&front->platform());
    ASSERT_NE(native, nullptr);
    runTask(native->initialized().wait());
    // The null audio output lets the test run on a machine without a sound device.
    runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    runTask(front->open(velune::Media(clip), false));
    // The player's own list has two entries besides the two audio tracks of the clip, hence four.
    // The wait also makes sure that a file is loaded, since sub-add attaches the subtitle to the
    // current file.
    ASSERT_TRUE(
        test::processEventsUntil([&] { return native->state().tracks.audio.size() >= 4; }, 15s));
    runTask(native->command({QStringLiteral("sub-add"), external, QStringLiteral("auto")}));

    std::vector<MpvTrackEntry> tracks;
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            // Each poll overwrites the tracks, so the checks below work on the very read that had
            // all five.
            tracks = runTask(readMpvTrackList(front.get()));
            return tracks.size() == 5;
        },
        15s));
    std::map<QString, int> byType;
    for (const MpvTrackEntry& t : tracks)
        ++byType[t.type];
    EXPECT_EQ(byType, (std::map<QString, int>{{"audio", 2}, {"sub", 2}, {"video", 1}}));
    // Both subtitles share the type, so the external flag is what tells the clip's own track from
    // the added file.
    const auto embedded = std::find_if(tracks.begin(), tracks.end(), [](const auto& t) {
        return t.type == u"sub" && !t.external;
    });
    ASSERT_NE(embedded, tracks.end());
    EXPECT_EQ(embedded->lang, QStringLiteral("ger"));
    EXPECT_EQ(embedded->codec, QStringLiteral("subrip"));
    EXPECT_TRUE(embedded->ffIndex.has_value());
    const auto added = std::find_if(tracks.begin(), tracks.end(),
                                    [](const auto& t) { return t.type == u"sub" && t.external; });
    ASSERT_NE(added, tracks.end());
    EXPECT_EQ(added->externalFilename, external);
    const auto dub = std::find_if(tracks.begin(), tracks.end(),
                                  [](const auto& t) { return t.lang == QStringLiteral("jpn"); });
    ASSERT_NE(dub, tracks.end());
    EXPECT_EQ(dub->type, QStringLiteral("audio"));
    EXPECT_EQ(dub->title, QStringLiteral("Dub"));

    const MpvDecoderCapability decoders = runTask(readMpvDecoderCapability(front.get()));
    EXPECT_FALSE(decoders.isUnknown());
    // A loose lower bound, since the exact number depends on how the linked library was built.
    EXPECT_GT(decoders.count, 100);
    // The spaces and capitals are deliberate: the name is trimmed and lower-cased before the
    // lookup.
    EXPECT_TRUE(decoders.canDecode(QStringLiteral(" H264 ")));
    EXPECT_TRUE(decoders.canDecode(QStringLiteral("aac")));
    // libmpv lists audio and video decoders only: a subtitle codec is never in the set.
    EXPECT_FALSE(decoders.canDecode(QStringLiteral("subrip")));
    EXPECT_FALSE(decoders.canDecode(QStringLiteral("no-such-codec")));
}

TEST(ForeignPlayerReaderTest, APlayerThatIsNotTheLibmpvOneGetsNothing) {
    // The base platform class is not a NativePlayer, so there is no engine to ask. The readers
    // must then answer with their empty values instead of waiting or failing.
    velune::Player other(std::make_unique<velune::PlatformPlayer>(velune::PlayerConfiguration{}));
    EXPECT_TRUE(runTask(readMpvTrackList(&other)).empty());
    EXPECT_TRUE(runTask(readMpvDecoderCapability(&other)).isUnknown());
}

} // namespace
} // namespace kestro
