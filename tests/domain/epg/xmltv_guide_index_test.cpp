/*
 * Checks which channels and programmes a guide index keeps and how it answers lookups. The helpers
 * turn a document and optional filter into an index or an error text, then flatten that outcome
 * into lines of plain text. Building from the whole document gives the reference outline, which
 * the outline from every split size has to equal, so a result that depends on where input is cut
 * fails the test. Expected values are therefore lists of lines in a fixed order: latest stop,
 * channel ids, then each lookup followed by its programmes.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <algorithm>

#include "domain/epg/xmltv/xmltv_guide_index.h"
#include "domain/live/channel_name_normalizer.h"
#include "support/qstring_printing.h"
#include "support/temp_dir.h"
#include "xmltv_documents.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

// 2024-05-01T12:00:00Z, the build time of every index here.
const Timestamp kNow = Timestamp::fromMicros(1'714'564'800LL * 1'000'000, true);

// The XMLTV time `seconds` away from kNow.
QByteArray at(qint64 seconds) {
    const QDateTime time =
        QDateTime::fromSecsSinceEpoch(kNow.microsSinceEpoch / 1'000'000 + seconds, Qt::UTC);
    return time.toString(u"yyyyMMddHHmmss"_s).toLatin1() + " +0000";
}

// Holds one build's outcome. An error text means the build threw; an empty error with a null index
// means it finished but had nothing to index, which the tests treat as a separate, valid answer.
struct Built {
    std::shared_ptr<const XmltvGuideIndex> index;
    QString error;
};

// A block of 0 feeds the document in one piece. Both feeding and finishing sit inside the try, so
// a failure in either becomes text that can be compared across split sizes, while exceptions
// outside KestroError still escape and fail the test.
Built buildIn(const QByteArray& document, qsizetype block,
              const std::optional<XmltvScopeFilter>& filter, XmltvIndexLimits limits) {
    Built built;
    try {
        XmltvGuideIndex::Builder builder(kNow, filter, limits);
        feedIn(document, block, [&](QByteArrayView bytes) { builder.feed(bytes); });
        built.index = builder.finish();
    } catch (const KestroError& error) {
        built.error = error.message();
    }
    return built;
}

// Everything an index answers, as text, so that builds from split input compare whole.
QStringList outline(const Built& built, const QStringList& lookups) {
    if (!built.error.isEmpty())
        return {u"error: "_s + built.error};
    if (!built.index)
        return {u"no index"_s};
    const XmltvGuideIndex& index = *built.index;
    QStringList lines{u"latest stop "_s + (index.latestStop() ? index.latestStop()->toIso8601()
                                                               : u"none"_s)};
    // Sorted because the order of ids is not under test; only the set of them is.
    QStringList ids(index.channelIds().begin(), index.channelIds().end());
    ids.sort();
    lines << u"channels "_s + ids.join(u',');
    for (const QString& lookup : lookups) {
        // A lookup is written "name#tvgId". "CCTV1#cctv1.cn" asks with both, while "CCTV1" has one
        // part and so passes no tvg id at all, which differs from passing an empty one.
        const QStringList parts = lookup.split(u'#');
        const std::optional<QString> tvgId =
            parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt;
        QStringList matched(index.channelIdsFor(parts[0], tvgId).begin(),
                            index.channelIdsFor(parts[0], tvgId).end());
        matched.sort();
        lines << lookup + u" -> "_s + matched.join(u',');
        // Programmes are left in the order the index returns them, so the expected lines also
        // check the ordering.
        for (const EpgProgramme& programme : index.programmesFor(parts[0], tvgId))
            lines << u"  "_s + programme.toString();
    }
    return lines;
}

// Returns the whole-document outline, so a test states its expectation once and it holds for the
// split builds too. EXPECT rather than ASSERT lets the remaining sizes run after a mismatch, each
// named by its block size.
QStringList buildAllWays(const QByteArray& document, const QStringList& lookups,
                         const std::optional<XmltvScopeFilter>& filter = std::nullopt,
                         XmltvIndexLimits limits = {}) {
    const QStringList whole = outline(buildIn(document, 0, filter, limits), lookups);
    for (const qsizetype block : kSplitSizes)
        EXPECT_EQ(outline(buildIn(document, block, filter, limits), lookups), whole)
            << "in blocks of " << block;
    return whole;
}

// Names go through the normalizer because the filter compares keys, not spellings; tvg ids are
// stored exactly as given.
XmltvScopeFilter filterOf(const QStringList& names, const QStringList& tvgIds = {}) {
    XmltvScopeFilter filter;
    for (const QString& name : names)
        filter.nameKeys.insert(ChannelNameNormalizer::key(name));
    filter.tvgIds = QSet<QString>(tvgIds.begin(), tvgIds.end());
    return filter;
}

// The window runs from one hour before kNow to 48 hours after it. A stop at -3600 or a start at 48
// * 3600 only touches an edge and is dropped; moving either by one second overlaps the window and
// is kept. The five lines are latest stop, channels, the match for A and the two survivors.
TEST(XmltvGuideIndexTest, KeepsTheFortyNineHourWindow) {
    const QByteArray document =
        guide(channel("a", {"A"}) + programme("a", at(-7200), at(-3600), "Ended at the start") +
              programme("a", at(-7200), at(-3599), "Ends a second in") +
              programme("a", at(48 * 3600), at(49 * 3600), "Starts at the end") +
              programme("a", at(48 * 3600 - 1), at(72 * 3600), "Starts a second before"));
    const QStringList lines = buildAllWays(document, {u"A"_s});
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[3].contains(u"Ends a second in"_s));
    EXPECT_TRUE(lines[4].contains(u"Starts a second before"_s));
    // Taken over the whole document, window or not.
    EXPECT_EQ(lines[0], u"latest stop 2024-05-04T12:00:00.000000Z"_s);
}

// The programme for "early" precedes its channel element, so it can't be discarded merely because
// its channel is not yet known. "First" follows "Second" in the document but comes out ahead of
// it, and the entry with equal start and stop disappears. Refused and undeclared channels both
// answer with an empty match.
TEST(XmltvGuideIndexTest, KeepsProgrammesOfDeclaredAdmittedChannelsInStartOrder) {
    const QByteArray document = guide(
        programme("early", at(600), at(1200), "Before its channel") + channel("a", {"A"}) +
        channel("early", {"Early"}) + channel("out", {"Elsewhere"}) +
        programme("a", at(1800), at(3600), "Second") + programme("a", at(0), at(1800), "First") +
        programme("a", at(60), at(60), "No length") +
        programme("out", at(0), at(60), "Not admitted") +
        programme("ghost", at(0), at(60), "Undeclared"));
    const QStringList lines =
        buildAllWays(document, {u"A"_s, u"Early"_s, u"Elsewhere"_s, u"ghost"_s},
                     filterOf({u"A"_s, u"Early"_s}));
    EXPECT_EQ(lines, (QStringList{
                         u"latest stop 2024-05-01T13:00:00.000000Z"_s,
                         u"channels a,early"_s,
                         u"A -> a"_s,
                         u"  EpgProgramme(First, 2024-05-01T12:00:00.000000Z → 2024-05-01T12:30:00.000000Z)"_s,
                         u"  EpgProgramme(Second, 2024-05-01T12:30:00.000000Z → 2024-05-01T13:00:00.000000Z)"_s,
                         u"Early -> early"_s,
                         u"  EpgProgramme(Before its channel, 2024-05-01T12:10:00.000000Z → 2024-05-01T12:20:00.000000Z)"_s,
                         u"Elsewhere -> "_s,
                         u"ghost -> "_s,
                     }));
}

// A declared tvg id settles the match alone, so CCTV1#cctv1.cn leaves out "other" despite its
// equal name key. An undeclared id falls back to the name key, which both channels share. When
// several channels match, their programmes merge by start time across channels, and overlapping
// ones such as Main and Other both stay. The channel without a display name is found through its
// id, regardless of case.
TEST(XmltvGuideIndexTest, MatchesByTvgIdThenByNameKey) {
    const QByteArray document = guide(
        channel("cctv1.cn", {"CCTV-1 综合"}) + channel("other", {"CCTV1"}) +
        channel("twin", {"Twin"}) + channel("twin2", {"Twin"}) + channel("NamedById") +
        programme("cctv1.cn", at(0), at(600), "Main") + programme("other", at(60), at(600), "Other") +
        programme("twin", at(600), at(1200), "Twin late") +
        programme("twin2", at(0), at(600), "Twin early") +
        programme("NamedById", at(0), at(600), "By id"));
    const QStringList lines = buildAllWays(
        document, {u"CCTV1#cctv1.cn"_s, u"CCTV1#undeclared"_s, u"Twin"_s, u"namedbyid"_s});
    EXPECT_EQ(lines.mid(2), (QStringList{
                                u"CCTV1#cctv1.cn -> cctv1.cn"_s,
                                u"  EpgProgramme(Main, 2024-05-01T12:00:00.000000Z → 2024-05-01T12:10:00.000000Z)"_s,
                                u"CCTV1#undeclared -> cctv1.cn,other"_s,
                                u"  EpgProgramme(Main, 2024-05-01T12:00:00.000000Z → 2024-05-01T12:10:00.000000Z)"_s,
                                u"  EpgProgramme(Other, 2024-05-01T12:01:00.000000Z → 2024-05-01T12:10:00.000000Z)"_s,
                                u"Twin -> twin,twin2"_s,
                                u"  EpgProgramme(Twin early, 2024-05-01T12:00:00.000000Z → 2024-05-01T12:10:00.000000Z)"_s,
                                u"  EpgProgramme(Twin late, 2024-05-01T12:10:00.000000Z → 2024-05-01T12:20:00.000000Z)"_s,
                                u"namedbyid -> NamedById"_s,
                                u"  EpgProgramme(By id, 2024-05-01T12:00:00.000000Z → 2024-05-01T12:10:00.000000Z)"_s,
                            }))
        << lines.join(u'\n').toStdString();
}

// The guide's longer name and the playlist's short one normalize to the same key, so the filter
// admits c1 and leaves out c2. Four lines means one programme came with it.
TEST(XmltvGuideIndexTest, AdmitsAGuideNameForThePlaylistNameOfTheSameKey) {
    const QByteArray document = guide(channel("c1", {"CCTV-1 综合"}) + channel("c2", {"Other"}) +
                                      programme("c1", at(0), at(600), "News"));
    const QStringList lines = buildAllWays(document, {u"CCTV1"_s}, filterOf({u"CCTV1"_s}));
    EXPECT_EQ(lines[1], u"channels c1"_s);
    EXPECT_EQ(lines.size(), 4);
    const XmltvScopeFilter filter = filterOf({u"CCTV1"_s}, {u"cctv1.cn"_s});
    EXPECT_TRUE(filter.covers(u"CCTV-1"_s, std::nullopt));
    EXPECT_TRUE(filter.covers(u"CCTV1"_s, u"cctv1.cn"_s));
    // The name alone would be covered, but a tvg id that the filter doesn't hold rules the channel
    // out.
    EXPECT_FALSE(filter.covers(u"CCTV1"_s, u"cctv2.cn"_s));
    EXPECT_FALSE(filter.covers(u"CCTV2"_s, std::nullopt));
}

// Separates "no index" from an index that is merely empty. Without a channel that has an id there
// is no index, and no error either. A filter that admits nothing still gives an index, whose
// latest stop, 12:01, comes from a programme it did not keep.
TEST(XmltvGuideIndexTest, AnswersEdgeDocuments) {
    struct Case {
        const char* what;
        QByteArray document;
        std::optional<XmltvScopeFilter> filter;
        QStringList lines;
    };
    const Case cases[] = {
        {"no channel element", guide(programme("a", at(0), at(60), "x")), std::nullopt,
         {u"no index"_s}},
        {"channels without an id", guide("<channel><display-name>A</display-name></channel>"),
         std::nullopt, {u"no index"_s}},
        {"no programme", guide(channel("a", {"A"})), std::nullopt,
         {u"latest stop none"_s, u"channels a"_s}},
        {"a filter that admits none",
         guide(channel("a", {"A"}) + programme("a", at(0), at(60), "x")), filterOf({u"B"_s}),
         {u"latest stop 2024-05-01T12:01:00.000000Z"_s, u"channels "_s}},
        {"an empty document", QByteArray(), std::nullopt, {u"no index"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildAllWays(c.document, {}, c.filter), c.lines) << c.what;
}

// Two programmes fit the limit and the third breaks it. The build then yields only the error, not
// an index holding the first two.
TEST(XmltvGuideIndexTest, FailsOverALoweredProgrammeLimit) {
    XmltvIndexLimits limits;
    limits.maxProgrammes = 2;
    QByteArray body = channel("a", {"A"});
    for (int i = 0; i < 3; ++i)
        body += programme("a", at(i * 60), at(i * 60 + 60), "x");
    EXPECT_EQ(buildAllWays(guide(body), {}, std::nullopt, limits),
              QStringList{u"error: the guide holds more than 2 programmes, the limit"_s});
}

// Every title is the same text across two channels, 80 programmes in all, and each lies inside the
// window so none is dropped before the comparison.
TEST(XmltvGuideIndexTest, SharesEqualTitlesAndStopsWhenAsked) {
    TempDir temp;
    QByteArray body = channel("a", {"A"}) + channel("b", {"B"});
    for (int i = 0; i < 40; ++i) {
        body += programme("a", at(i * 60), at(i * 60 + 60), "Same");
        body += programme("b", at(i * 60), at(i * 60 + 60), "Same");
    }
    // A null stop flag lets this first build run to its end. The file has to outlive both builds,
    // so the temporary directory is declared first.
    XmltvIndexRequest request{temp.writeFile(u"guide.xml"_s, gzipped(guide(body))), kNow,
                              std::nullopt, {}, nullptr};
    const std::shared_ptr<const XmltvGuideIndex> index = buildXmltvGuideIndex(request);
    ASSERT_TRUE(index);
    const std::vector<EpgProgramme> a = index->programmesFor(u"A"_s, std::nullopt);
    const std::vector<EpgProgramme> b = index->programmesFor(u"B"_s, std::nullopt);
    ASSERT_EQ(a.size(), 40u);
    // Tests for one shared string buffer, not merely equal text, and does so across channels.
    EXPECT_TRUE(a.front().title.isSharedWith(b.back().title));

    // The flag is already set when the build begins, so the outcome doesn't depend on thread
    // timing. Stopping surfaces as an exception, which keeps it distinct from the null result of a
    // guide without channels.
    request.stop = std::make_shared<std::atomic<bool>>(true);
    EXPECT_THROW(buildXmltvGuideIndex(request), XmltvBuildStopped);
}

} // namespace
} // namespace kestro::test
