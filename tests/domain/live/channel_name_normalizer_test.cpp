/*
 * Tests ChannelNameNormalizer::key(), which reduces the many spellings of a channel name to one
 * comparable key. Two tables give names with their expected keys, and one of them is also run from
 * four threads at once. The last test compares the normalizer with plain_key::key(), a slow second
 * reading of the same rules, over a large generated corpus. A change to a rule therefore has to be
 * made in both, or that comparison fails.
 */
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

#include "domain/live/channel_name_normalizer.h"

using namespace kestro;

namespace {

// The first field says which rule the case shows and is printed by SCOPED_TRACE when the case
// fails.
struct KeyCase {
    const char* why;
    QString name;
    QString key;
};

// The table is a function-local static, built on the first call. The language makes that
// initialisation thread-safe, which counts here because the concurrent test calls this function
// from four threads.
const std::vector<KeyCase>& keyCases() {
    static const std::vector<KeyCase> cases{
        {"separators removed, plain descriptor after the number", QStringLiteral("CCTV-1 综合"),
         QStringLiteral("CCTV1")},
        {"quality marker stripped", QStringLiteral("CCTV1 HD"), QStringLiteral("CCTV1")},
        {"upper-cased, leading zero dropped", QStringLiteral("cctv-01"), QStringLiteral("CCTV1")},
        {"half-width folding", QStringLiteral("ＣＣＴＶ－１"), QStringLiteral("CCTV1")},
        {"droppable bracket, plus kept", QStringLiteral("CCTV5+ 体育赛事 [1080p]"),
         QStringLiteral("CCTV5+")},
        {"region mark blocks the CCTV rule", QStringLiteral("CCTV-4 欧洲"),
         QStringLiteral("CCTV4欧洲")},
        {"a bracket that is not droppable remains and blocks the CCTV rule",
         QStringLiteral("CCTV-1 (北京)"), QStringLiteral("CCTV1(北京)")},
        {"bracket holding a quality marker is dropped", QStringLiteral("CCTV-1 (备用)"),
         QStringLiteral("CCTV1")},
        {"droppable bracket", QStringLiteral("CCTV-1 [GEO-BLOCKED]"), QStringLiteral("CCTV1")},
        {"K after the digits blocks the CCTV rule", QStringLiteral("CCTV-4K 超高清"),
         QStringLiteral("CCTV4K")},
        {"quality marker stripped after CJK", QStringLiteral("湖南卫视 高清"),
         QStringLiteral("湖南卫视")},
        {"a marker is never removed when nothing would remain", QStringLiteral("HD"),
         QStringLiteral("HD")},
    };
    return cases;
}

} // namespace

// The key as the rules read, one string operation after another, to hold the working form,
// which does it all in one buffer, to the same results.
namespace plain_key {

// Longer markers must stand before those they end with. Were "HD" tried before "FHD", "X FHD"
// would shrink to "X F" and the rest of the marker would stay; the same goes for "超高清" and "全高清"
// before "高清".
const QStringList qualityMarkers{"FHD",  "UHD",  "HD",   "SD",   "超高清", "全高清",
                                 "高清", "超清", "标清", "標清", "蓝光",   "藍光",
                                 "备用", "備用", "IPV6", "IPV4"};
// These are compared with the whole content of a bracket, after upper-casing and before separators
// are removed, hence the capitals and the hyphen. "4K" is listed here but not among the markers,
// so it is dropped from "[4K]" and kept in "CCTV-4K".
const QStringList droppableWords{"4K",  "8K",  "2K",          "HD",      "SD",
                                 "FHD", "UHD", "GEO-BLOCKED", "NOT 24/7"};
// Each entry is one opening and one closing character; bracketAtEnd() relies on that when it takes
// the two halves.
const QStringList bracketPairs{"[]", "()", "（）", "【】"};

QString withoutTrailingSpace(QString text) {
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Patterns match on a copy whose surrogate units are one private-use unit each: the rules treat
// both alike, the positions stay, and a lone surrogate would fail the whole match.
QString forMatching(QString text) {
    // One unit is replaced by one unit, so an offset found in the copy can be used on the original
    // text.
    for (QChar& c : text)
        if (c.isSurrogate())
            c = QChar(0xE000);
    return text;
}

// An open position of -1 means that the text does not end in a bracket. The content excludes the
// brackets themselves and is not trimmed.
struct Bracket {
    qsizetype open = -1;
    QString content;
};

// Finds a bracket that closes at the very end of the text, trailing blanks aside. The content may
// hold another opening character but no closing one, so "A[B[HD]" yields "B[HD", counted from the
// first opening.
Bracket bracketAtEnd(const QString& text) {
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> made;
        for (const QString& pair : bracketPairs) {
            // Characters such as "[" and "(" have a meaning in patterns and must be escaped. The
            // pattern ends in \z because $ would also match before a final line break.
            const QString open = QRegularExpression::escape(pair.left(1));
            const QString close = QRegularExpression::escape(pair.right(1));
            made.emplace_back(open + "([^" + close + "]*)" + close + "\\z");
        }
        return made;
    }();
    // Only blanks at the end are removed, so the positions found in the body are valid in the
    // caller's text as well.
    const QString body = withoutTrailingSpace(text);
    for (const QRegularExpression& pattern : patterns) {
        // The match runs on the substituted copy, but the content is cut from the real text, so no
        // placeholder character gets into a key.
        const QRegularExpressionMatch match = pattern.match(forMatching(body));
        if (match.hasMatch())
            return {match.capturedStart(),
                    body.mid(match.capturedStart(1), match.capturedLength(1))};
    }
    return {};
}

// Expects content already trimmed and upper-cased. A resolution is two to four digits followed by
// P or I: "1080P" and "10P" qualify, "12345P" does not.
bool isDroppable(const QString& content) {
    static const QRegularExpression resolution("\\A[0-9]{2,4}[PI]\\z");
    return resolution.match(content).hasMatch() || droppableWords.contains(content) ||
           qualityMarkers.contains(content);
}

// Takes droppable brackets off the end, one per round, until something else ends the text. "CCTV-2
// 财经【HD】 (720P)" loses "(720P)", then "【HD】". In "ABC [4K] (X)" the last bracket is not droppable,
// so the one before it is never reached.
QString stripBrackets(QString text) {
    text = text.trimmed();
    for (;;) {
        const Bracket bracket = bracketAtEnd(text);
        if (bracket.open < 0 || !isDroppable(bracket.content.trimmed()))
            return text;
        const QString rest = text.left(bracket.open).trimmed();
        // A bracket that is all there is stays, so "[HD]" keeps a key and does not become blank.
        if (rest.isEmpty())
            return text;
        text = rest;
    }
}

// Removes quality markers from the end until none is left, so "翡翠台 高清 HD" becomes "翡翠台". Each
// removal shortens the text, which guarantees that the loop ends.
QString stripMarkers(QString text) {
    for (bool removed = true; removed;) {
        removed = false;
        for (const QString& marker : qualityMarkers) {
            // A marker as long as the text is the text itself and stays: "HD" alone remains "HD".
            if (marker.size() >= text.size() || !text.endsWith(marker))
                continue;
            const QString rest = withoutTrailingSpace(text.chopped(marker.size()));
            if (!rest.isEmpty()) {
                text = rest;
                removed = true;
                // After a removal the list is searched again from its start, because the shortened
                // text may now end in a marker listed earlier.
                break;
            }
        }
    }
    return text;
}

// The steps depend on their order: fold widths, trim and upper-case, drop brackets, drop markers,
// remove separators, drop markers again, then apply the CCTV rule. The word lists hold capitals
// and half-width letters only, so folding and upper-casing must come first.
QString key(const QString& name) {
    QString text;
    for (const QChar c : name) {
        // Full-width forms lie at a fixed distance from ASCII: "Ｃ" is U+FF23, and less 0xFEE0 it
        // is U+0043, "C". The ideographic space lies outside that range and needs its own branch.
        const char16_t u = c.unicode();
        text += u >= 0xFF01 && u <= 0xFF5E ? QChar(char16_t(u - 0xFEE0))
                : u == 0x3000              ? QChar(u' ')
                                           : c;
    }
    // Upper-cased as it comes from trimmed(): QString::toUpper's two overloads read a lone
    // surrogate after a letter that grows ("ß") differently.
    text = text.trimmed().toUpper();
    if (text.isEmpty())
        return {};
    // Brackets go first because they hide the markers before them: "CCTV1 HD [1080P]" ends in "HD"
    // only once the bracket is gone.
    text = stripMarkers(stripBrackets(text));
    // A bracket still present here was not droppable, so it tells channels apart. It switches off
    // the CCTV rule below, and "CCTV-1 (北京)" keeps its note as "CCTV1(北京)".
    const bool endsWithBracket = bracketAtEnd(text).open >= 0;
    QString joined;
    for (const QChar c : text)
        if (!c.isSpace() && !QStringLiteral("-_·・.").contains(c))
            joined += c;
    // Removing separators can bring a marker to the end. In "凤凰-HD." the full stop hid it; joined,
    // the text is "凤凰HD" and becomes "凤凰".
    joined = stripMarkers(joined);
    // At most two digits are taken. For "CCTV123" the match is "CCTV12", and the "3" left over
    // makes the check below return the text unchanged.
    static const QRegularExpression cctv("\\ACCTV([0-9]{1,2})(\\+?)");
    const QRegularExpressionMatch match = cctv.match(forMatching(joined));
    if (endsWithBracket || !match.hasMatch())
        return joined;
    const QString rest = forMatching(joined.mid(match.capturedEnd()));
    // A match means that the remainder says more than a description does: a Latin letter, a
    // further digit or a region mark. So "CCTV4欧洲" and "CCTV5SPORTS" stay whole, while "综合" after
    // "CCTV1" is dropped.
    static const QRegularExpression plainDescriptor("[A-Z0-9欧美亚]");
    if (rest.startsWith(u'K') || rest.contains(plainDescriptor))
        return joined;
    // Going through a number drops a leading zero, "01" giving 1, and leaves a single digit for
    // "00". A plus sign belongs to the channel and is put back.
    return "CCTV" + QString::number(match.captured(1).toInt()) + match.captured(2);
}

// Names built from the parts that steer the rules: CCTV spellings and numbers, separators and
// white space of several kinds, markers and bracket notes in both cases and widths, region
// marks, CJK, accents and letters whose upper case is two letters or lies outside the BMP.
QStringList corpus() {
    // The parts are joined at random, so broken combinations such as a lone bracket or half a
    // surrogate pair are wanted: both forms must agree on them too.
    const QStringList parts{"CCTV",
                            "cctv",
                            "ＣＣＴＶ",
                            "CCTV-",
                            "Cctv ",
                            "0",
                            "00",
                            "01",
                            "5",
                            "13",
                            "123",
                            "１３",
                            "4K",
                            "K",
                            "k",
                            "+",
                            "＋",
                            " ",
                            "  ",
                            "\t",
                            "-",
                            "_",
                            "·",
                            "・",
                            ".",
                            "．",
                            "　",
                            QString(QChar(0xA0)),
                            QString(QChar(0x2003)),
                            QString(QChar(0x85)),
                            "\n",
                            "HD",
                            "hd",
                            "FHD",
                            "uhd",
                            "SD",
                            "超高清",
                            "全高清",
                            "高清",
                            "超清",
                            "标清",
                            "標清",
                            "蓝光",
                            "藍光",
                            "备用",
                            "備用",
                            "IPV6",
                            "ipv4",
                            "ＨＤ",
                            "[",
                            "]",
                            "(",
                            ")",
                            "（",
                            "）",
                            "【",
                            "】",
                            "[1080p]",
                            "(720i)",
                            "[4k]",
                            "(8K)",
                            "【HD】",
                            "（备用）",
                            "[GEO-BLOCKED]",
                            "(Not 24/7)",
                            "[ not 24/7 ]",
                            "(北京)",
                            "[VIP]",
                            "()",
                            "[]",
                            "[10P]",
                            "[12345P]",
                            "(１０８０Ｐ)",
                            "欧",
                            "美",
                            "亚",
                            "欧洲",
                            "综合",
                            "湖南卫视",
                            "翡翠台",
                            "Channel",
                            "BBC One",
                            "Straße",
                            "ß",
                            "é",
                            "Ünïcödé",
                            "İstanbul",
                            "ǅ",
                            "ΐ",
                            "ﬁ",
                            "ŉ",
                            "µ",
                            "ÿ",
                            "ⓐ",
                            "ⅻ",
                            QString::fromUcs4(U"\U0001F4FA"),
                            QString::fromUcs4(U"\U00010428"),
                            QString(QChar(0xD800)),
                            "a",
                            "Z",
                            "9",
                            "x"};
    QStringList names;
    // The seed is fixed and the standard defines the generator's sequence, so each run tests the
    // same names and a failure can be repeated.
    std::mt19937 random(16105);
    for (int i = 0; i < 20'000; ++i) {
        QString name;
        // A name has one to six parts; the generator is asked once for the count and once for each
        // part.
        for (int n = 1 + int(random() % 6); n > 0; --n)
            name += parts[qsizetype(random() % parts.size())];
        names << name;
    }
    // Every UTF-16 unit once, at both ends (trimmed), inside (a separator?) and before a marker.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        // The counter is wider than 16 bits because a char16_t could never exceed 0xFFFF and the
        // loop would not end.
        const QString c{QChar(char16_t(unit))};
        // With "-" as the unit the name is "-x-HD-": the last hyphen hides the marker until
        // separators go, and the key is "X". With a letter the marker stays inside the name.
        names << c + "x" + c + "HD" + c;
    }
    return names;
}

} // namespace plain_key

TEST(ChannelNameNormalizerTest, KeysOfTheExampleNames) {
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ChannelNameNormalizer::key(c.name), c.key) << c.name.toStdString();
    }
}

// The rules that the example names leave unexercised: brackets stacked at the end, a bracket
// that would leave nothing, markers stripped again after the separators go, the ideographic
// space, a three-digit number.
TEST(ChannelNameNormalizerTest, StackedBracketsMarkersAndEdges) {
    // These expected keys are written by hand, so they hold even if both implementations were
    // changed in the same way.
    const KeyCase cases[] = {
        {"blank name", QStringLiteral(" \t "), QString()},
        {"ideographic space only", QString(QChar(0x3000)), QString()},
        {"two droppable brackets of two kinds", QStringLiteral("CCTV-2 财经【HD】 (720p)"),
         QStringLiteral("CCTV2")},
        {"a lone droppable bracket stays", QStringLiteral("[HD]"), QStringLiteral("[HD]")},
        {"a droppable bracket under a plain one stays", QStringLiteral("ABC [4K] (x)"),
         QStringLiteral("ABC[4K](X)")},
        {"markers stack", QStringLiteral("翡翠台 高清 HD"), QStringLiteral("翡翠台")},
        {"a marker freed by the separators", QStringLiteral("凤凰-HD."), QStringLiteral("凤凰")},
        {"a three-digit number is no CCTV number", QStringLiteral("CCTV-123"),
         QStringLiteral("CCTV123")},
        {"the number zero keeps its digit", QStringLiteral("CCTV 00"), QStringLiteral("CCTV0")},
        {"a Latin descriptor keeps the text", QStringLiteral("CCTV-5 Sports"),
         QStringLiteral("CCTV5SPORTS")},
        {"full-width brackets and digits", QStringLiteral("ＣＣＴＶ１３（１０８０Ｐ）"),
         QStringLiteral("CCTV13")},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ChannelNameNormalizer::key(c.name), c.key) << c.name.toStdString();
    }
}

// The programme guide computes keys on its worker while aggregation runs on the UI thread.
TEST(ChannelNameNormalizerTest, ConcurrentCallsAgree) {
    // Each thread counts in its own element of a vector that is not resized while they run, so no
    // lock is needed.
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &mismatches] {
            for (int round = 0; round < 500; ++round)
                for (const KeyCase& c : keyCases())
                    if (ChannelNameNormalizer::key(c.name) != c.key)
                        ++mismatches[size_t(t)];
        });
    // The counters are read only after all threads have been joined; reading earlier would be a
    // data race.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(ChannelNameNormalizerTest, AgreesWithTheRulesReadStepByStep) {
    const QStringList names = plain_key::corpus();
    // Every differing name is counted but only the first ten are printed. The increment sits
    // behind &&, so it runs for differing names alone.
    int differing = 0;
    for (const QString& name : names) {
        const QString expected = plain_key::key(name);
        const QString key = ChannelNameNormalizer::key(name);
        if (key != expected && ++differing <= 10)
            ADD_FAILURE() << name.toStdString() << " gives " << key.toStdString() << ", not "
                          << expected.toStdString();
    }
    EXPECT_EQ(differing, 0) << "of " << names.size() << " names";
}
