#include <QString>
#include <gtest/gtest.h>

#include "domain/live/live_channel_aggregator.h"
#include "support/qstring_printing.h"

using namespace kestro;

namespace {

M3u8Channel entry(const QString& group, const QString& name, const QString& url,
                  std::optional<QString> label = std::nullopt, SharedTextMap headers = {},
                  std::optional<QString> tvgId = std::nullopt) {
    M3u8Channel channel;
    channel.id = M3u8Channel::idForUrl(url);
    channel.name = name;
    channel.url = url;
    channel.group = group;
    channel.lineLabel = std::move(label);
    channel.headers = std::move(headers);
    channel.tvgId = std::move(tvgId);
    return channel;
}

LiveSource line(const QString& url, std::optional<QString> label = std::nullopt,
                SharedTextMap headers = {}) {
    return {url, std::move(label), std::move(headers)};
}

} // namespace

// Spellings of one channel merge into one channel of one group, its lines in order of first
// appearance; the first entry names it even when a later one brings the guide id.
TEST(LiveChannelAggregatorTest, SpellingsOfOneChannelBecomeLinesOfOne) {
    const QList<M3u8Channel> channels{
        entry("News", "CCTV-1 综合", "http://a/1", "Line A"),
        entry("News", "湖南卫视", "http://a/hn"),
        entry("News", "CCTV1 HD", "http://b/1", std::nullopt, {}, "cctv1"),
        entry("News", "ＣＣＴＶ－１", "http://c/1", std::nullopt, {}, "other"),
    };
    const std::vector<LiveChannelGroup> groups =
        LiveChannelAggregator::aggregate({"News"}, channels);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].channels.size(), 2u);
    const LiveChannel& cctv = groups[0].channels[0];
    EXPECT_EQ(cctv,
              (LiveChannel{"CCTV-1 综合",
                           "News",
                           {line("http://a/1", "Line A"), line("http://b/1"), line("http://c/1")},
                           "cctv1"}));
    EXPECT_EQ(cctv.sourceCount(), 3);
    EXPECT_TRUE(cctv.hasMultipleSources());
    EXPECT_EQ(cctv.getSource(2)->url, "http://c/1");
    EXPECT_EQ(cctv.getSource(3), nullptr);
    EXPECT_EQ(cctv.getSource(-1), nullptr);
    EXPECT_EQ(groups[0].channels[1].name, "湖南卫视");
    EXPECT_FALSE(groups[0].channels[1].hasMultipleSources());
}

// One URL listed twice is one line: the second entry's headers add only the names the first
// lacked, and its label counts only when the first had none.
TEST(LiveChannelAggregatorTest, OneUrlTwiceFillsOnlyWhatIsMissing) {
    const QList<M3u8Channel> channels{
        entry("G", "One", "http://x/1", std::nullopt, {{"User-Agent", "first"}}),
        entry("G", "One", "http://x/1", "late label",
              {{"User-Agent", "second"}, {"Referer", "http://r/"}}),
        entry("G", "One", "http://x/1", "ignored"),
        entry("G", "Two", "http://x/2", "kept"),
        entry("G", "Two", "http://x/2", "other", {{"Cookie", "c=1"}}),
    };
    const std::vector<LiveChannelGroup> groups = LiveChannelAggregator::aggregate({"G"}, channels);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].channels.size(), 2u);
    EXPECT_EQ(groups[0].channels[0].sources,
              (std::vector<LiveSource>{line("http://x/1", "late label",
                                            {{"User-Agent", "first"}, {"Referer", "http://r/"}})}));
    EXPECT_EQ(groups[0].channels[1].sources,
              (std::vector<LiveSource>{line("http://x/2", "kept", {{"Cookie", "c=1"}})}));
}

// Blank and untitled names, empty groups, and groups kept apart.
TEST(LiveChannelAggregatorTest, BlankNamesEmptyGroupsAndGroupOrder) {
    const QList<M3u8Channel> channels{
        entry("Film", "Unknown", "http://f/1"), entry("News", " ", "http://n/1"),
        entry("Film", "Unknown", "http://f/2"), entry("News", "  ", "http://n/2"),
        entry("News", " ", "http://n/3"),       entry("Film", "Same", "http://s/1"),
        entry("News", "Same", "http://s/1"),    entry("Unlisted", "Lost", "http://l/1"),
    };
    const std::vector<LiveChannelGroup> groups =
        LiveChannelAggregator::aggregate({"News", "Empty", "Film", "News"}, channels);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "News");
    EXPECT_EQ(groups[1].name, "Film");
    // Blank names merge only under their own text.
    ASSERT_EQ(groups[0].channels.size(), 3u);
    EXPECT_EQ(groups[0].channels[0].name, " ");
    EXPECT_EQ(groups[0].channels[0].sourceCount(), 2);
    EXPECT_EQ(groups[0].channels[1].name, "  ");
    EXPECT_EQ(groups[0].channels[2].group, "News");
    // Two untitled entries are one channel with two lines.
    ASSERT_EQ(groups[1].channels.size(), 2u);
    EXPECT_EQ(groups[1].channels[0].name, "Unknown");
    EXPECT_EQ(groups[1].channels[0].sourceCount(), 2);
    EXPECT_EQ(groups[1].channels[1].group, "Film");

    EXPECT_TRUE(LiveChannelAggregator::aggregate({"News"}, {}).empty());
}

// A channel with many lines finds a repeated URL after it switched to hashing them.
TEST(LiveChannelAggregatorTest, ManyLinesOfOneChannel) {
    QList<M3u8Channel> channels;
    for (int i = 0; i < 20; ++i)
        channels << entry("G", "Busy", QStringLiteral("http://m/%1").arg(i));
    channels << entry("G", "Busy", "http://m/3", "three") << entry("G", "Busy", "http://m/15", "x");
    const std::vector<LiveChannelGroup> groups = LiveChannelAggregator::aggregate({"G"}, channels);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].channels.size(), 1u);
    const LiveChannel& busy = groups[0].channels[0];
    EXPECT_EQ(busy.sourceCount(), 20);
    EXPECT_EQ(busy.getSource(3)->label, "three");
    EXPECT_EQ(busy.getSource(15)->label, "x");
}
