// The decoder capability from libmpv's decoder list (whole or per index), the learned
// subtitle-decoder knowledge in a real preferences file, the check after selecting a bitmap
// subtitle, and the output-path tests.
#include <gtest/gtest.h>

#include <map>

#include "core/preferences/preferences_store.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_decoder_capability.h"
#include "domain/engine/subtitle_decoder_knowledge.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using test::runTask;

class TableBackend final : public MpvObservingBackend {
public:
    TableBackend(std::map<QString, QString> values, QStringList* reads)
        : values_(std::move(values)), reads_(reads) {}
    int setAsync(quint64, const QString&, const QString&) override { return -1; }
    int commandAsync(quint64, const QStringList&) override { return -1; }
    int observe(quint64, const QString&) override { return -1; }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds) override {
        *reads_ += names;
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
};

MpvDecoderCapability capability(QSet<QString> codecs, int count) {
    MpvDecoderCapability c;
    c.codecs = std::move(codecs);
    c.count = count;
    return c;
}

TEST(MpvDecoderListTest, ParsesTheCodecsOfTheWholeList) {
    const std::optional<MpvDecoderCapability> parsed = parseMpvDecoderList(QStringLiteral(
        R"([{"codec": " H264 ", "driver": "h264"}, {"codec": "h264", "driver": "h264_v4l2m2m"},
            {"driver": "only"}, {"codec": ""}, {"codec": 5}, 7, {"codec": "AAC"}])"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, capability({"h264", "aac"}, 7)) << "the count is of every element";
    EXPECT_EQ(parsed->toString(), "MpvDecoderCapability(count: 7, codecs: 2)");

    for (const char* text : {"", "  ", "garbled", "{}", "[]", R"([{"driver": "x"}])", "\"h264\""})
        EXPECT_FALSE(parseMpvDecoderList(QString::fromUtf8(text)).has_value()) << text;
}

TEST(MpvDecoderListTest, PerIndexReadWhenTheWholeListDoesNotParse) {
    struct Row {
        const char* count;
        std::map<QString, QString> codecs;
        MpvDecoderCapability expected;
        int reads;
    };
    const Row rows[] = {
        {" 3 ",
         {{"decoder-list/0/codec", " AAC "},
          {"decoder-list/1/codec", ""},
          {"decoder-list/2/codec", "h264"}},
         capability({"aac", "h264"}, 3),
         5},
        {"2", {}, MpvDecoderCapability::unknown(), 4}, // no codec named
        {"5000", {}, MpvDecoderCapability::unknown(), 2},
        {"4097", {}, MpvDecoderCapability::unknown(), 2},
        {"0", {}, MpvDecoderCapability::unknown(), 2},
        {"", {}, MpvDecoderCapability::unknown(), 2},
    };
    for (const Row& row : rows) {
        QStringList reads;
        std::map<QString, QString> values = row.codecs;
        values[QStringLiteral("decoder-list")] = QStringLiteral("[]");
        values[QStringLiteral("decoder-list/count")] = QString::fromLatin1(row.count);
        MpvChannel channel;
        channel.setBackend(std::make_unique<TableBackend>(values, &reads), false);
        EXPECT_EQ(runTask(readMpvDecoderCapabilityFrom(&channel)), row.expected) << row.count;
        EXPECT_EQ(reads.size(), row.reads) << row.count;
    }
}

TEST(MpvDecoderListTest, CanDecodeRefusesOnlyWhatAKnownCapabilityLacks) {
    const MpvDecoderCapability known = capability({"h264", "subrip"}, 2);
    const MpvDecoderCapability unknown = MpvDecoderCapability::unknown();
    struct Row {
        std::optional<QString> codec;
        bool known;
        bool unknown;
    };
    const Row rows[] = {
        {" H264", true, true}, {"hevc", false, true},  {std::nullopt, true, true},
        {"   ", true, true},   {"SubRip", true, true},
    };
    for (const Row& row : rows) {
        const std::string label = row.codec.value_or("absent").toStdString();
        EXPECT_EQ(known.canDecode(row.codec), row.known) << label;
        EXPECT_EQ(unknown.canDecode(row.codec), row.unknown) << label;
    }
    EXPECT_EQ(unknown.toString(), "MpvDecoderCapability(unknown)");
}

TEST(SubtitleDecoderKnowledgeTest, LibraryKeys) {
    struct Row {
        const char* mpv;
        const char* ffmpeg;
        int count;
        const char* key;
    };
    const Row rows[] = {
        {"mpv 0.35.1", "5.1.4-0+deb12u1", 180, "mpv 0.35.1|5.1.4-0+deb12u1|d180"},
        {" mpv 0.35.1 ", " 5.1 ", -1, "mpv 0.35.1|5.1|d?"},
        {"mpv 0.35.1", "5.1", 0, "mpv 0.35.1|5.1|d0"},
        {"", "5.1", 180, "unknown"},
        {"mpv 0.35.1", "   ", 180, "unknown"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SubtitleDecoderKnowledge::libKeyFor(row.mpv, row.ffmpeg, row.count), row.key);
    }
}

class KnowledgeStoreTest : public test::TempDirTest {
protected:
    void SetUp() override {
        store = runTask(PreferencesStore::open(temp.path() + QStringLiteral("/prefs.json")));
    }
    SharedFuture<PreferencesStore*> preferences() {
        return SharedFuture<PreferencesStore*>::ready(store.get());
    }
    std::optional<QStringList> stored(const QString& key) {
        runTask(store->settle());
        return store->getStringList(key);
    }
    std::unique_ptr<PreferencesStore> store;
};

TEST_F(KnowledgeStoreTest, LoadsItsBuildsListAndDropsTheLegacyKeys) {
    const QString key = QStringLiteral("mpv 0.35.1|5.1|d180");
    const QString mine = QStringLiteral("mpv_sub_undecodable:v2:") + key;
    const QString otherBuild = QStringLiteral("mpv_sub_undecodable:v2:mpv 0.34|4.4|d150");
    runTask(store->setStringList(QStringLiteral("mpv_sub_undecodable:v1:old"), {"pgs"}));
    runTask(store->setStringList(mine, {" HDMV_PGS_SUBTITLE ", "", "dvd_subtitle"}));
    runTask(store->setStringList(otherBuild, {"xsub"}));

    SubtitleDecoderKnowledge knowledge(key, preferences());
    EXPECT_TRUE(knowledge.isPersistent());
    runTask(knowledge.load().wait());
    EXPECT_EQ(knowledge.undecodable(), QStringList({"dvd_subtitle", "hdmv_pgs_subtitle"}));
    EXPECT_TRUE(knowledge.isUndecodable(QStringLiteral(" DVD_Subtitle ")));
    EXPECT_FALSE(knowledge.isUndecodable(std::nullopt));
    EXPECT_FALSE(store->containsKey(QStringLiteral("mpv_sub_undecodable:v1:old")));
    EXPECT_EQ(stored(otherBuild), QStringList{"xsub"}) << "another build's list stays";

    runTask(knowledge.markUndecodable(QStringLiteral("PGSSUB")));
    EXPECT_EQ(stored(mine), QStringList({"dvd_subtitle", "hdmv_pgs_subtitle", "pgssub"}));

    // Marking what is already known changes nothing, so nothing is written over this.
    runTask(store->setStringList(mine, {"sentinel"}));
    runTask(knowledge.markUndecodable(QStringLiteral(" pgssub ")));
    runTask(knowledge.markDecodable(QStringLiteral("hevc")));
    runTask(knowledge.markUndecodable(QStringLiteral("  ")));
    EXPECT_EQ(stored(mine), QStringList{"sentinel"});

    for (const char* codec : {"pgssub", "DVD_SUBTITLE", "hdmv_pgs_subtitle"})
        runTask(knowledge.markDecodable(QString::fromLatin1(codec)));
    EXPECT_TRUE(knowledge.undecodable().isEmpty());
    runTask(store->settle());
    EXPECT_FALSE(store->containsKey(mine)) << "an empty set removes the preference";
}

TEST_F(KnowledgeStoreTest, AnUnknownBuildIsKeptInMemoryOnly) {
    runTask(store->setStringList(QStringLiteral("mpv_sub_undecodable:v2:unknown"), {"pgs"}));
    SubtitleDecoderKnowledge knowledge(SubtitleDecoderKnowledge::libKeyFor("", "5.1", 3),
                                       preferences());
    EXPECT_FALSE(knowledge.isPersistent());
    runTask(knowledge.markUndecodable(QStringLiteral("dvdsub")));
    EXPECT_EQ(knowledge.undecodable(), QStringList{"dvdsub"}) << "nothing loaded under unknown";
    EXPECT_EQ(stored(QStringLiteral("mpv_sub_undecodable:v2:unknown")), QStringList{"pgs"});
}

TEST(SubtitleDecoderKnowledgeTest, APreferencesStoreThatFailsLeavesTheKnowledgeInMemory) {
    SharedFuture<PreferencesStore*>::Promise failing;
    failing.fail(std::make_exception_ptr(PreferencesWriteError(QStringLiteral("no store"))));
    SubtitleDecoderKnowledge knowledge(QStringLiteral("mpv|ff|d1"), failing.future());
    runTask(knowledge.load().wait());
    runTask(knowledge.markUndecodable(QStringLiteral("pgs")));
    EXPECT_TRUE(knowledge.isUndecodable(QStringLiteral("PGS")));
}

MpvTrackEntry track(qint64 id, const char* type, std::optional<QString> codec, bool selected) {
    MpvTrackEntry entry;
    entry.id = id;
    entry.type = QString::fromLatin1(type);
    entry.codec = std::move(codec);
    entry.selected = selected;
    return entry;
}

TEST(ClassifyAfterSelectTest, TheTrackListAndSidTellWhetherLibmpvDecodes) {
    const std::vector<MpvTrackEntry> tracks = {
        track(3, "video", QStringLiteral("h264"), true),
        track(3, "sub", QStringLiteral("hdmv_pgs_subtitle"), false),
        track(4, "sub", QStringLiteral("dvd_subtitle"), true),
        track(5, "sub", std::nullopt, false),
    };
    struct Row {
        const char* selectedId;
        const char* sid;
        SubtitleDecodeCheck expected;
    };
    const Row rows[] = {
        {"4", "4", SubtitleDecodeCheck::decodes},
        {"3", " no ", SubtitleDecodeCheck::missingDecoder}, // the sub 3, not the video 3
        {"3", "auto", SubtitleDecodeCheck::inconclusive},
        {"5", "no", SubtitleDecodeCheck::inconclusive}, // no codec to blame
        {"9", "no", SubtitleDecodeCheck::inconclusive},
        {"03", "no", SubtitleDecodeCheck::inconclusive},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(classifyAfterSelect(tracks, row.selectedId, row.sid), row.expected)
            << row.selectedId << " " << row.sid;
    }
    EXPECT_EQ(toString(SubtitleDecodeCheck::missingDecoder), "SubtitleDecodeCheck.missingDecoder");
}

TEST(OutputPathSubtitleTest, WhoDrawsSubtitlesOnEachPath) {
    using P = MpvVideoOutputPath;
    struct Row {
        P path;
        bool draws;
        bool ownsReady;          // text ready, canvas not confirmed
        bool ownsReadyConfirmed; // text ready, canvas confirmed
    };
    const Row rows[] = {
        {P::videoPlaneEmbed, false, false, false}, {P::videoPlaneOsd, true, true, true},
        {P::videoPlaneGpu, true, false, false},    {P::textureEmbed, false, false, false},
        {P::textureOsd, true, true, true},         {P::textureGpu, true, false, true},
        {P::textureDefault, true, false, true},
    };
    for (const Row& row : rows) {
        const std::string label = toString(row.path).toStdString();
        EXPECT_EQ(voDrawsSubtitles(row.path), row.draws) << label;
        EXPECT_EQ(imageSubtitleBlockOn(false, row.path).has_value(), !row.draws) << label;
        EXPECT_EQ(imageSubtitleBlockOn(true, row.path), ImageSubtitleBlock::unavailable) << label;
        EXPECT_EQ(mpvOwnsAllSubtitlesFor(row.path, true), row.ownsReady) << label;
        EXPECT_EQ(mpvOwnsAllSubtitlesFor(row.path, true, true), row.ownsReadyConfirmed) << label;
        EXPECT_FALSE(mpvOwnsAllSubtitlesFor(row.path, false, true)) << label;
    }
}

} // namespace
} // namespace kestro
