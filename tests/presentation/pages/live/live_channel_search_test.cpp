/*
 * Checks the rules behind the live page's channel list and source switcher without opening a
 * window. A small playlist of three groups feeds the search, the row a group opens on and the list
 * model, and single channels built the same way feed the switcher model. Search hits are flattened
 * to short strings so that position, order and name are compared at once. The last test switches
 * the shared locale and therefore has to put English back.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"

#include "presentation/pages/live/channel_list_model.h"
#include "presentation/pages/live/live_channel_search.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "support/qstring_printing.h"

namespace kestro::test {
namespace {

// Gives the channel as many sources as `lines` asks for, each with its own address, so a switcher
// built on it shows that many lines.
LiveChannel liveSearchChannel(const QString& name, const QString& group, int lines = 1) {
    LiveChannel channel{name, group, {}, std::nullopt};
    for (int i = 0; i < lines; ++i)
        channel.sources.push_back({QStringLiteral("http://127.0.0.1/%1/%2").arg(name).arg(i),
                                   std::nullopt,
                                   {}});
    return channel;
}

// Seven channels in groups of 3, 2 and 2. Counted through the whole playlist, the groups start at
// 0, 3 and 5, which the offsets and playing indexes in the tests rely on.
LiveChannelGroupList liveSearchGroups() {
    return makeLiveChannelGroupList({
        {"央视", {liveSearchChannel("CCTV1 HD", "央视"), liveSearchChannel("CCTV-2", "央视"),
                  liveSearchChannel("Phoenix", "央视")}},
        {"Sports", {liveSearchChannel("ESPN", "Sports"), liveSearchChannel("Eurosport", "Sports")}},
        {"Kids Zone", {liveSearchChannel("Cartoon", "Kids Zone"), liveSearchChannel("Nick", "Kids Zone")}},
    });
}

QStringList liveHitNames(const std::vector<LiveChannelHit>& hits) {
    QStringList names;
    // The name is filled in last, so a percent sign in it could not be taken for a marker still to
    // be replaced.
    for (const LiveChannelHit& hit : hits)
        names << QStringLiteral("%1/%2:%3")
                     .arg(hit.groupIndex)
                     .arg(hit.channelIndex)
                     .arg(hit.channel->name);
    return names;
}

TEST(LiveChannelSearchTest, FindsByNameGroupOrNameKeyInPlaylistOrder) {
    const LiveChannelSearch search(liveSearchGroups());
    struct Case {
        const char* query;
        QStringList expected;
    };
    // A blank query finds nothing rather than everything. For "sport", ESPN comes in through its
    // group alone, and Eurosport, which matches by name and by group, is still listed once.
    const std::vector<Case> cases = {
        // The key of "CCTV-1" is that of "CCTV1 HD": the separator and the quality suffix go.
        {"CCTV-1", {"0/0:CCTV1 HD"}},
        {"  cctv ", {"0/0:CCTV1 HD", "0/1:CCTV-2"}},
        {"xyz", {}},
        {"   ", {}},
        // A group that matches brings all its channels, in their order.
        {"kids", {"2/0:Cartoon", "2/1:Nick"}},
        {"sport", {"1/0:ESPN", "1/1:Eurosport"}},
        {"PHO", {"0/2:Phoenix"}},
        {"n", {"0/2:Phoenix", "1/0:ESPN", "2/0:Cartoon", "2/1:Nick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(liveHitNames(search.find(QString::fromUtf8(c.query))), c.expected);
    }
    const std::vector<LiveChannelHit> hits = search.find(QStringLiteral("espn"));
    // Stops the test here if the count is wrong, because the next lines index the first hit.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].groupName, "Sports");
    // Compares addresses: a hit points into the search's own group list, not at a copy of the
    // channel.
    EXPECT_EQ(hits[0].channel, &(*search.groups())[1].channels[0]);
}

TEST(ChannelListRulesTest, EntryRowIsThePlayingChannelInItsOwnGroupOnly) {
    const LiveChannelGroupList groups = liveSearchGroups();
    const LiveChannelOffsets offsets(*groups);
    EXPECT_EQ(offsets.before(0), 0);
    EXPECT_EQ(offsets.before(2), 5);
    EXPECT_EQ(offsets.before(3), 7);
    struct Case {
        int selectedGroup, currentGroup, playing, expected;
    };
    // `playing` counts through the whole playlist: 4 less the 3 channels before group 1 is row 1.
    // An index past the end, 99, lands on the group's last row; no playing channel, another group
    // or a group that does not exist gives row 0.
    for (const Case& c : {Case{1, 1, 4, 1}, Case{2, 1, 4, 0}, Case{1, 1, 99, 1},
                          Case{1, 1, -1, 0}, Case{5, 5, 3, 0}, Case{0, 0, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.selectedGroup << " " << c.playing);
        EXPECT_EQ(channelListEntryRow(*groups, offsets, c.selectedGroup, c.currentGroup,
                                      c.playing),
                  c.expected);
    }
}

// The widths step up exactly at 600 and 800. The key is the name the timeout is stored under, so
// renaming it would leave saved choices unread.
TEST(SourceSwitcherRulesTest, StoredTimeoutsAndTheOptionTheKeysStartOn) {
    EXPECT_EQ(SourceSwitcherSettings::autoSwitchTimeoutKey, "iptv_auto_switch_timeout");
    EXPECT_EQ(timeoutOptionIndexOf(0), 0);
    EXPECT_EQ(timeoutOptionIndexOf(15), 3);
    EXPECT_EQ(timeoutOptionIndexOf(30), 5);
    EXPECT_EQ(timeoutOptionIndexOf(7), 0) << "a stored value that is no option starts at Off";
    EXPECT_EQ(switcherButtonMinWidth(599), 72);
    EXPECT_EQ(switcherButtonMinWidth(600), 80);
    EXPECT_EQ(switcherButtonMinWidth(800), 96);
    EXPECT_EQ(switcherButtonFontSize(799), 16);
}

// The overlays' own texts, from their models without a view.
TEST(LiveOverlayTextsTest, BothLanguages) {
    struct Case {
        AppLocale locale;
        QString off, tenSeconds, footer, noResults, hint, line;
    };
    const std::vector<Case> cases = {
        {AppLocale::en, "Off", "10 sec", "0 channels", "No results for \"xyz\"",
         "Back clears the search", "Line 2"},
        {AppLocale::zh, QString::fromUtf16(u"关闭"), QString::fromUtf16(u"10 秒"),
         QString::fromUtf16(u"0 个频道"), QString::fromUtf16(u"没有找到 \"xyz\" 的结果"),
         QString::fromUtf16(u"返回键清除搜索"), QString::fromUtf16(u"线路 2")},
    };
    for (const Case& c : cases) {
        // Set before the models are built, so that they produce their texts in this language from
        // the start.
        LocaleSettings::instance().setLocale(c.locale);
        SourceSwitcherModel switcher;
        switcher.setChannel(liveSearchChannel("CCTV1 HD", "央视", 2).toVariant());
        EXPECT_EQ(switcher.options()[0].toMap().value("text").toString(), c.off);
        EXPECT_EQ(switcher.options()[2].toMap().value("text").toString(), c.tenSeconds);
        EXPECT_EQ(switcher.lines()[1].toMap().value("label").toString(), c.line);

        ChannelListModel list;
        list.setGroups(QVariant::fromValue(liveSearchGroups()));
        // No QML engine creates this model, so the test itself makes the call that ends its setup.
        list.componentComplete();
        // The key code is unknown on purpose: the character has to come from the text alone.
        for (const QChar ch : QStringLiteral("xyz"))
            EXPECT_TRUE(list.handleKey(Qt::Key_unknown, false, QString(ch)));
        EXPECT_EQ(list.footerText(), c.footer);
        EXPECT_EQ(list.noResultsText(), c.noResults);
        EXPECT_EQ(list.headerHint(), c.hint);
    }
    // The locale is shared by the whole process. The checks above do not stop the test when they
    // fail, so this line is still reached.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

} // namespace
} // namespace kestro::test
