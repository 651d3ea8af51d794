/*
 * Pins down how the live page's channel list and source switcher answer keys, search and pick
 * their starting positions, as plain rules without a window. The two key tables describe a
 * situation as a small context value, pass it with one key to a function and compare the effect
 * that comes back, so no state carries over from case to case. The search and row tests share a
 * playlist of three groups and seven channels. The final test drives the real models and compares
 * their texts in English and Chinese.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"

#include "presentation/pages/live/channel_list_model.h"
#include "presentation/pages/live/live_channel_search.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "support/qstring_printing.h"

namespace kestro::test {
namespace {

// The default of one line is enough for the search tests; the text test asks for two so that a
// second line exists to be labelled.
LiveChannel liveSearchChannel(const QString& name, const QString& group, int lines = 1) {
    LiveChannel channel{name, group, {}, std::nullopt};
    for (int i = 0; i < lines; ++i)
        channel.sources.push_back(
            {QStringLiteral("http://127.0.0.1/%1/%2").arg(name).arg(i), std::nullopt, {}});
    return channel;
}

// Holds the cases the search has to tell apart: names that differ only in separator and suffix
// style, a group whose name is part of a channel's name, and a group name of two words.
LiveChannelGroupList liveSearchGroups() {
    return makeLiveChannelGroupList({
        {"央视",
         {liveSearchChannel("CCTV1 HD", "央视"), liveSearchChannel("CCTV-2", "央视"),
          liveSearchChannel("Phoenix", "央视")}},
        {"Sports", {liveSearchChannel("ESPN", "Sports"), liveSearchChannel("Eurosport", "Sports")}},
        {"Kids Zone",
         {liveSearchChannel("Cartoon", "Kids Zone"), liveSearchChannel("Nick", "Kids Zone")}},
    });
}

// Turns a hit into group/channel:name, so "1/0:ESPN" is the first channel of the second group. The
// indexes are positions in the playlist, not in the result.
QStringList liveHitNames(const std::vector<LiveChannelHit>& hits) {
    QStringList names;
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
    // For "n" the group name Kids Zone matches as well as both of its channels, yet each is listed
    // once. The outer spaces of "  cctv " are dropped and case is ignored, as "PHO" shows.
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
    // A wrong count ends the test before the first hit is read.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].groupName, "Sports");
    EXPECT_EQ(hits[0].channel, &(*search.groups())[1].channels[0]);
}

TEST(ChannelListRulesTest, EntryRowIsThePlayingChannelInItsOwnGroupOnly) {
    const LiveChannelGroupList groups = liveSearchGroups();
    // Holds, for each group, how many channels come before it. Asking for group 3, one past the
    // last, gives the total of 7.
    const LiveChannelOffsets offsets(*groups);
    EXPECT_EQ(offsets.before(0), 0);
    EXPECT_EQ(offsets.before(2), 5);
    EXPECT_EQ(offsets.before(3), 7);
    struct Case {
        int selectedGroup, currentGroup, playing, expected;
    };
    // The row is the playing index less the channels before the group, kept inside the group: 2 -
    // 0 is row 2 in group 0, while 99 in a group of two ends on row 1. Group 5 does not exist and
    // still yields row 0 instead of reading out of range.
    for (const Case& c : {Case{1, 1, 4, 1}, Case{2, 1, 4, 0}, Case{1, 1, 99, 1}, Case{1, 1, -1, 0},
                          Case{5, 5, 3, 0}, Case{0, 0, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.selectedGroup << " " << c.playing);
        EXPECT_EQ(channelListEntryRow(*groups, offsets, c.selectedGroup, c.currentGroup, c.playing),
                  c.expected);
    }
}

TEST(SourceSwitcherRulesTest, StoredTimeoutsAndTheOptionTheKeysStartOn) {
    EXPECT_EQ(SourceSwitcherSettings::autoSwitchTimeoutKey, "iptv_auto_switch_timeout");
    // Seconds map to a position in the option list, so 15 is the fourth option and 30 the sixth,
    // at index 5. The key table below uses 5 as the right end for the same reason.
    EXPECT_EQ(timeoutOptionIndexOf(0), 0);
    EXPECT_EQ(timeoutOptionIndexOf(15), 3);
    EXPECT_EQ(timeoutOptionIndexOf(30), 5);
    EXPECT_EQ(timeoutOptionIndexOf(7), 0) << "a stored value that is no option starts at Off";
    EXPECT_EQ(switcherButtonMinWidth(599), 72);
    EXPECT_EQ(switcherButtonMinWidth(600), 80);
    EXPECT_EQ(switcherButtonMinWidth(800), 96);
    EXPECT_EQ(switcherButtonFontSize(799), 16);
}

// Goes through the zones one after the other and checks what a key does in each. "Handled" means
// the key is swallowed without effect; "ignored" leaves it to the page around the switcher.
TEST(SourceSwitcherRulesTest, KeyTableByZone) {
    using Z = SwitcherFocusZone;
    using K = SwitcherKey;
    using E = SwitcherKeyEffect;
    using Kind = SwitcherKeyEffect::Kind;
    // The two helpers fill the fields an effect does not use with fixed values, zone sources and
    // value 0, so an expected effect is written with just the part that matters.
    const auto kind = [](Kind k, int value = 0) { return E{k, value, Z::sources}; };
    const auto zone = [](Z z) { return E{Kind::toZone, 0, z}; };
    // Line 1 of 3, the panel open with a refresh row, the keys on option 2.
    const SwitcherKeyContext open{Z::sources, 1, 3, true, true, 2};
    // Starts from `open` and changes only what a case names. The arguments are positional, so a
    // case about the refresh row has to spell out the source and the panel state before it.
    const auto in = [&](Z z, int current = 1, bool panelOpen = true, bool refreshRow = true,
                        int option = 2) {
        SwitcherKeyContext c = open;
        c.zone = z;
        c.currentSource = current;
        c.panelOpen = panelOpen;
        c.refreshRowShown = refreshRow;
        c.optionIndex = option;
        return c;
    };
    struct Case {
        const char* what;
        SwitcherKeyContext context;
        K key;
        E expected;
    };
    const std::vector<Case> cases = {
        {"sources select", in(Z::sources), K::select, kind(Kind::ignored)},
        {"sources left", in(Z::sources), K::left, kind(Kind::selectSource, 0)},
        {"sources left on the first", in(Z::sources, 0), K::left, kind(Kind::handled)},
        {"sources right", in(Z::sources), K::right, kind(Kind::selectSource, 2)},
        {"sources right on the last", in(Z::sources, 2), K::right, zone(Z::settings)},
        {"sources up", in(Z::sources), K::up, zone(Z::settings)},
        {"sources down", in(Z::sources), K::down, kind(Kind::ignored)},
        {"settings select", in(Z::settings), K::select, kind(Kind::togglePanel)},
        {"settings left", in(Z::settings), K::left, zone(Z::sources)},
        {"settings right", in(Z::settings), K::right, kind(Kind::handled)},
        {"settings up, open", in(Z::settings), K::up, zone(Z::stats)},
        {"settings up, closed", in(Z::settings, 1, false), K::up, kind(Kind::handled)},
        {"settings down", in(Z::settings), K::down, zone(Z::sources)},
        {"options select", in(Z::timeoutOptions), K::select, kind(Kind::saveOption)},
        {"options left", in(Z::timeoutOptions), K::left, kind(Kind::moveOption, 1)},
        {"options left at 0", in(Z::timeoutOptions, 1, true, true, 0), K::left,
         kind(Kind::moveOption, 0)},
        {"options right at 5", in(Z::timeoutOptions, 1, true, true, 5), K::right,
         kind(Kind::moveOption, 5)},
        {"options up", in(Z::timeoutOptions), K::up, zone(Z::refresh)},
        {"options up, no refresh row", in(Z::timeoutOptions, 1, true, false), K::up,
         kind(Kind::handled)},
        {"options down", in(Z::timeoutOptions), K::down, zone(Z::stats)},
        {"refresh select", in(Z::refresh), K::select, kind(Kind::startRefresh)},
        {"refresh left", in(Z::refresh), K::left, kind(Kind::handled)},
        {"refresh up", in(Z::refresh), K::up, kind(Kind::handled)},
        {"refresh down", in(Z::refresh), K::down, kind(Kind::focusOptions)},
        {"stats select", in(Z::stats), K::select, kind(Kind::toggleStats)},
        {"stats right", in(Z::stats), K::right, kind(Kind::handled)},
        {"stats up", in(Z::stats), K::up, kind(Kind::focusOptions)},
        {"stats down", in(Z::stats), K::down, zone(Z::settings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(switcherKeyEffect(c.context, c.key), c.expected);
    }
    EXPECT_EQ(switcherKeyOf(Qt::Key_Escape), std::nullopt) << "back keys are the page's";
    EXPECT_EQ(switcherKeyOf(Qt::Key_Back), std::nullopt);
    // Enter maps to select, while a key outside the switcher's set gives no key at all, so it
    // never reaches the table above.
    EXPECT_EQ(switcherKeyOf(Qt::Key_Enter), SwitcherKey::select);
    EXPECT_EQ(switcherKeyOf(Qt::Key_PageDown), std::nullopt);
}

// Checks the channel list's answer to a key from four flags, the key, its phase and its text.
// Movement and typing share one function, so the table also fixes which of the two claims a key.
TEST(ChannelListRulesTest, KeyTable) {
    using Kind = ChannelListKeyEffect::Kind;
    // Only moves carry a delta and only typed characters carry text; the defaults stand for
    // effects that need neither.
    const auto effect = [](Kind kind, int delta = 0, const QString& character = {}) {
        return ChannelListKeyEffect{kind, delta, character};
    };
    // search active, groups focused, search row highlighted, group has channels
    const ChannelListKeyContext channels{false, false, false, true};
    // Both contexts with the search row highlighted and no search running, or with one, have no
    // group behind them, hence the false last flag. `emptyGroup` has the same flag false but
    // highlights a real group.
    const ChannelListKeyContext groups{false, true, false, true};
    const ChannelListKeyContext searchRow{false, true, true, false};
    const ChannelListKeyContext searching{true, false, false, true};
    const ChannelListKeyContext searchingOnSearchRow{true, true, true, false};
    const ChannelListKeyContext emptyGroup{false, true, false, false};
    struct Case {
        const char* what;
        ChannelListKeyContext context;
        int key;
        KeyPhase phase;
        QString text;
        ChannelListKeyEffect expected;
    };
    const KeyPhase down = KeyPhase::down;
    const KeyPhase repeat = KeyPhase::repeat;
    // Holding a key repeats moves, by 1 or by 10 for a page, and nothing else: a held Select, Left
    // or Right is swallowed, while a held Back, Backspace or letter is left unhandled. In a
    // search, Back clears it and Left leaves it, which are separate effects. Typed text counts
    // only as one printable UTF-16 unit, so the CJK character passes with key code 0, but the
    // emoji, being two units, does not, nor do space, tab and the delete character.
    const std::vector<Case> cases = {
        {"held back", searching, Qt::Key_Escape, repeat, {}, effect(Kind::notHandled)},
        {"back in a search", searching, Qt::Key_Escape, down, {}, effect(Kind::clearSearch)},
        {"back", channels, Qt::Key_Back, down, {}, effect(Kind::notHandled)},
        {"held select", channels, Qt::Key_Return, repeat, {}, effect(Kind::handled)},
        {"select on the search row",
         searchRow,
         Qt::Key_Return,
         down,
         {},
         effect(Kind::openSearchDialog)},
        {"select on the search row in a search",
         searchingOnSearchRow,
         Qt::Key_Enter,
         down,
         {},
         effect(Kind::openSearchDialog)},
        {"select a channel", channels, Qt::Key_Select, down, {}, effect(Kind::chooseRow)},
        {"select a hit", searching, Qt::Key_Return, down, {}, effect(Kind::chooseRow)},
        {"select a group", groups, Qt::Key_Return, down, {}, effect(Kind::focusChannelsAtEntry)},
        {"held down", groups, Qt::Key_Down, repeat, {}, effect(Kind::move, 1)},
        {"up", channels, Qt::Key_Up, down, {}, effect(Kind::move, -1)},
        {"page up", channels, Qt::Key_PageUp, repeat, {}, effect(Kind::move, -10)},
        {"page down", channels, Qt::Key_PageDown, down, {}, effect(Kind::move, 10)},
        {"held left", channels, Qt::Key_Left, repeat, {}, effect(Kind::handled)},
        {"left in a search", searching, Qt::Key_Left, down, {}, effect(Kind::leaveSearch)},
        {"left from channels", channels, Qt::Key_Left, down, {}, effect(Kind::focusGroups)},
        {"left in groups", groups, Qt::Key_Left, down, {}, effect(Kind::handled)},
        {"right to channels", groups, Qt::Key_Right, down, {}, effect(Kind::focusChannelsAtEntry)},
        {"right on an empty group", emptyGroup, Qt::Key_Right, down, {}, effect(Kind::handled)},
        {"right on the search row", searchRow, Qt::Key_Right, down, {}, effect(Kind::handled)},
        {"held right", groups, Qt::Key_Right, repeat, {}, effect(Kind::handled)},
        {"backspace in a search",
         searching,
         Qt::Key_Backspace,
         down,
         {},
         effect(Kind::dropLastCharacter)},
        {"held backspace", searching, Qt::Key_Backspace, repeat, {}, effect(Kind::notHandled)},
        {"backspace", channels, Qt::Key_Backspace, down, {}, effect(Kind::notHandled)},
        {"a letter", channels, Qt::Key_A, down, "a", effect(Kind::appendCharacter, 0, "a")},
        {"a CJK character", groups, 0, down, QString::fromUtf16(u"央"),
         effect(Kind::appendCharacter, 0, QString::fromUtf16(u"央"))},
        {"a held letter", channels, Qt::Key_A, repeat, "a", effect(Kind::notHandled)},
        {"a space", channels, Qt::Key_Space, down, " ", effect(Kind::notHandled)},
        {"a tab", channels, Qt::Key_Tab, down, "\t", effect(Kind::notHandled)},
        {"delete", channels, Qt::Key_Delete, down, QString(QChar(0x7F)), effect(Kind::notHandled)},
        {"two units", channels, 0, down, QString::fromUtf16(u"\U0001F600"),
         effect(Kind::notHandled)},
        {"a release", channels, Qt::Key_Return, KeyPhase::up, {}, effect(Kind::notHandled)},
    };
    // The label goes into the trace, so a failing row is named although all rows share one check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(channelListKeyEffect(c.context, c.key, c.phase, c.text), c.expected);
    }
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
        // Comes before the models are created, since the texts are read from them in the language
        // now in force.
        LocaleSettings::instance().setLocale(c.locale);
        SourceSwitcherModel switcher;
        // Handed over as a variant, as a QML property would receive it. With two sources, index 1
        // below is valid.
        switcher.setChannel(liveSearchChannel("CCTV1 HD", "央视", 2).toVariant());
        EXPECT_EQ(switcher.options()[0].toMap().value("text").toString(), c.off);
        EXPECT_EQ(switcher.options()[2].toMap().value("text").toString(), c.tenSeconds);
        EXPECT_EQ(switcher.lines()[1].toMap().value("label").toString(), c.line);

        ChannelListModel list;
        list.setGroups(QVariant::fromValue(liveSearchGroups()));
        // In a page the QML engine makes this call after setting the properties; here the groups
        // are set first and the call follows by hand.
        list.componentComplete();
        // Each character must be taken by the list. Together they form a query that matches no
        // channel, which gives the count of 0 and the no-results text.
        for (const QChar ch : QStringLiteral("xyz"))
            EXPECT_TRUE(list.handleKey(Qt::Key_unknown, false, QString(ch)));
        EXPECT_EQ(list.footerText(), c.footer);
        EXPECT_EQ(list.noResultsText(), c.noResults);
        EXPECT_EQ(list.headerHint(), c.hint);
    }
    // Later tests in the same process share this setting and would otherwise start in Chinese, the
    // last language of the loop.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

} // namespace
} // namespace kestro::test
