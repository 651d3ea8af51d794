/*
 * Picks the comment-server episode that belongs to the item being played, and produces the texts
 * and stand-by comments used around that choice. Player metadata becomes DanmakuMediaFacts.
 * pickDanmakuEpisode then scores titles against the query and those facts, keeps the best three,
 * scores their episodes by number and cleaned name, and returns a match or just a log of why there
 * is none. Titles go through the normalizers before similarity is measured, while season, year and
 * type words are read from the raw title. The functions share no mutable state, only patterns and
 * word tables built on first use. Separate helpers build a file name, search keywords and a
 * repeatable generated comment list.
 */
#include "domain/danmaku/danmaku_matching.h"

#include <QMetaType>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <random>

#include "core/formatting/file_extensions.h"
#include "domain/media/unicode_blank.h"

namespace kestro {

namespace {

// Patterns run without Unicode properties, so \d, \w and \b stay ASCII; white space is spelled
// out with the Unicode blanks.
QString danmakuBlankClass(const QString& extra = {}) {
    // `extra` lands inside the brackets, so callers must escape what is special there: "\\.\\-_"
    // adds a dot, a hyphen and an underscore, whereas a bare hyphen could form a range.
    return QLatin1Char('[') + unicodeBlankClassMembers() + extra + QLatin1Char(']');
}

QRegularExpression danmakuPattern(const QString& pattern,
                                  QRegularExpression::PatternOptions options = {}) {
    return QRegularExpression(pattern, options);
}

// Collapsing runs first, so tabs and wide blanks inside the text become one plain space; trimming
// then removes the space left at either end. "  A \t B " ends as "a b".
QString danmakuCollapsedLower(QString text) {
    static const QRegularExpression blanks = danmakuPattern(danmakuBlankClass() + QStringLiteral("+"));
    text.replace(blanks, QStringLiteral(" "));
    return trimUnicodeBlanks(text).toString().toLower();
}

std::optional<QString> metadataText(const QVariantMap& metadata, const char* key) {
    const QVariant value = metadata.value(QLatin1String(key));
    // The stored type is checked instead of converting, so a number under a text key does not turn
    // into digits. A missing key gives an invalid variant and ends here too. An empty string still
    // counts as present; hasFactText is the test that rejects it.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Accepts integer variants only. A double or a numeric string reads as absent, even when its value
// is whole.
std::optional<qint64> metadataInteger(const QVariantMap& metadata, const char* key) {
    const QVariant value = metadata.value(QLatin1String(key));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    // An unsigned value above the qint64 maximum would turn negative in the cast, so it reads as
    // absent instead.
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional<qint64>(qint64(value.toULongLong()))
                   : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool hasFactText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// The Chinese numeral of 1 to 20.
QString danmakuChineseNumeral(qint64 n) {
    // The position in this string plus one is the value, so the order of the characters matters.
    // 14 gives 十 followed by the character at index 3, 四. Zero, negatives and anything above 20
    // give an empty string, which tells DanmakuEpisodeNumberTest to add no numeral pattern.
    static const QString units = QStringLiteral("一二三四五六七八九十");
    if (n >= 1 && n <= 10)
        return units.mid(n - 1, 1);
    if (n >= 11 && n <= 19)
        return QStringLiteral("十") + units.mid(n - 11, 1);
    if (n == 20)
        return QStringLiteral("二十");
    return {};
}

// The inverse of danmakuChineseNumeral over the same range of 1 to 20; other forms, such as the
// three characters of 二十一, give nothing.
std::optional<qint64> danmakuChineseNumeralValue(const QString& numeral) {
    static const QString units = QStringLiteral("一二三四五六七八九十");
    if (numeral.size() == 1 && units.contains(numeral))
        return units.indexOf(numeral) + 1;
    if (numeral == QStringLiteral("二十"))
        return 20;
    if (numeral.size() == 2 && numeral[0] == QChar(u'十')) {
        const qsizetype unit = units.indexOf(numeral[1]);
        // For 十二 the second character has index 1, giving 10 + 1 + 1 = 12. The bound of 9 excludes
        // 十 itself, so 十十 is not read as 20.
        if (unit >= 0 && unit < 9)
            return 10 + unit + 1;
    }
    return std::nullopt;
}

std::optional<qint64> danmakuDecimal(const QString& digits) {
    // The flag separates a real 0 from a failure: empty text, Chinese numerals and values too
    // large for 64 bits all come back as nothing.
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString danmakuOneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// Uniform in [0, 1) from one 32-bit draw: the standard distributions differ by library, and
// the generated list must be the same everywhere.
double syntheticUnitDraw(std::mt19937& generator) {
    // The divisor is 2^32, one more than the largest draw, so the result stays below 1. A double
    // holds every 32-bit integer exactly, so nothing is rounded on the way.
    return double(generator()) / 4294967296.0;
}
// Uniform below `n`.
quint32 syntheticIndexDraw(std::mt19937& generator, quint32 n) {
    // Scales the draw by its high bits: with n = 6 a draw of 2^31 gives 3, and the largest draw
    // gives 5. The product needs 64 bits. Exactly one draw is consumed, with no retry, which keeps
    // the sequence of later draws predictable.
    return quint32((quint64(generator()) * n) >> 32);
}

} // namespace

DanmakuMediaFacts DanmakuMediaFacts::fromMetadata(const QVariantMap& metadata) {
    DanmakuMediaFacts facts;
    facts.kind = metadataText(metadata, "embyType");
    facts.seriesName = metadataText(metadata, "seriesName");
    facts.seasonNumber = metadataInteger(metadata, "seasonNumber");
    facts.episodeNumber = metadataInteger(metadata, "episodeNumber");
    facts.productionYear = metadataInteger(metadata, "productionYear");
    facts.durationSeconds = metadataInteger(metadata, "durationSeconds");
    facts.episodeName = metadataText(metadata, "episodeName");
    return facts;
}

QString normalizeDanmakuTitle(const QString& title) {
    // An opening bracket of one kind may be closed by another kind, as in "[TV】". Each removed
    // part leaves a space so that the words on either side do not run together.
    static const QRegularExpression brackets =
        danmakuPattern(QStringLiteral("[【\\[(（][^】\\])）]*[】\\])）]"));
    static const QRegularExpression credits = danmakuPattern(
        QStringLiteral("\\bfrom") + danmakuBlankClass() + QStringLiteral("+\\w+"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = title;
    text.replace(brackets, QStringLiteral(" "));
    text.replace(credits, QStringLiteral(" "));
    return danmakuCollapsedLower(std::move(text));
}

QString normalizeDanmakuEpisodeTitle(const QString& title) {
    // Here each bracket must be closed by its own kind, and round brackets stay because they can
    // be part of an episode's name: "【TV】Dawn (Part 1)" becomes "dawn (part 1)".
    static const QRegularExpression brackets =
        danmakuPattern(QStringLiteral("【[^】]*】|\\[[^\\]]*\\]"));
    QString text = title;
    text.replace(brackets, QStringLiteral(" "));
    return danmakuCollapsedLower(std::move(text));
}

// Strips from the outside in: extension, leading file-name parts, series name, then number tags.
// The result is already normalized, as danmakuEpisodeScore expects of its cleaned name. It is
// empty when the name holds nothing but a number, such as "E03"; the score then rests on the
// number alone.
QString cleanDanmakuEpisodeName(const QString& name, const QString& seriesName) {
    static const QRegularExpression blanksAtStart = danmakuPattern(QStringLiteral("^") + danmakuBlankClass() + QStringLiteral("*"));
    static const QRegularExpression episodeTag = danmakuPattern(
        QStringLiteral("^") + danmakuBlankClass() + QStringLiteral("*([Ss]\\d+)?[Ee][Pp]?\\d+") +
        danmakuBlankClass(QStringLiteral("\\.\\-_")) + QStringLiteral("*"));
    static const QRegularExpression chineseTag = danmakuPattern(
        QStringLiteral("^") + danmakuBlankClass() + QStringLiteral("*第") + danmakuBlankClass() +
        QStringLiteral("*\\d+") + danmakuBlankClass() + QStringLiteral("*[话集話期]") +
        danmakuBlankClass(QStringLiteral("\\.\\-_")) + QStringLiteral("*"));
    QString text = FileExtensions::stripVideoExtension(name);
    // "Show - S01E02 - Dawn" has three parts and keeps "Dawn". With two parts the text stays
    // whole, since the dash may belong to the name; "S01E02 - Dawn" is still reduced to "Dawn" by
    // the tag pattern, which also takes the separators after the number.
    const QStringList parts = text.split(QStringLiteral(" - "));
    if (parts.size() >= 3)
        text = parts.last();
    // The series name has to go before the tags do, because both tag patterns are anchored at the
    // start. "Show 第3话 Dawn" first becomes "第3话 Dawn" and then "Dawn". The comparison is
    // case-sensitive.
    if (!seriesName.isEmpty() && text.startsWith(seriesName)) {
        text = text.mid(seriesName.size());
        text.remove(blanksAtStart);
    }
    text.remove(episodeTag);
    text.remove(chineseTag);
    return normalizeDanmakuEpisodeTitle(text);
}

// "abcd" and "abce" share ab and bc out of four distinct pairs, which gives 2 / 4 = 0.5. The
// result runs from 0 to 1, and an empty text on either side gives 0. Callers normalize first,
// since case and blanks count here.
double danmakuBigramSimilarity(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const auto bigrams = [](const QString& text) {
        std::vector<quint32> set;
        if (text.size() == 1) {
            // A lone unit is kept apart from every pair.
            set.push_back(0xFFFF0000u | text[0].unicode());
            return set;
        }
        set.reserve(size_t(text.size()));
        // Packs the first unit into the high 16 bits and the second into the low 16, so "ab" and
        // "ba" stay different and pairs compare as plain integers.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            set.push_back(quint32(text[i].unicode()) << 16 | text[i + 1].unicode());
        // The merge below relies on sorted lists without duplicates. A repeated pair counts once,
        // so "哈哈哈" and "哈哈哈哈哈" have the same set and a similarity of 1.
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        return set;
    };
    const std::vector<quint32> x = bigrams(a);
    const std::vector<quint32> y = bigrams(b);
    size_t common = 0;
    // Walks both sorted lists together and advances the side with the smaller pair; equal pairs
    // count as common and advance both.
    for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    // The size of the union: shared pairs appear in both lists, so they are subtracted once. It
    // cannot be 0, because a non-empty text yields at least one entry.
    return double(common) / double(x.size() + y.size() - common);
}

// The Chinese form takes precedence over the Latin one. Once it matches, its result is final: a
// numeral beyond 二十 gives no season, and the Latin pattern is not tried.
std::optional<qint64> danmakuSeasonOfTitle(const QString& title) {
    static const QRegularExpression chinese = danmakuPattern(
        QStringLiteral("第") + danmakuBlankClass() + QStringLiteral("*([0-9一二三四五六七八九十]+)") +
        danmakuBlankClass() + QStringLiteral("*季"));
    // The word boundaries around the short form keep "S01E02" from reading as season 1, because
    // the E follows the digits directly. With ASCII-only \b a Chinese character next to "S2" does
    // count as a boundary.
    static const QRegularExpression latin = danmakuPattern(
        QStringLiteral("[Ss]eason") + danmakuBlankClass() + QStringLiteral("*(\\d+)|\\b[Ss](\\d+)\\b"));
    const QRegularExpressionMatch named = chinese.match(title);
    if (named.hasMatch()) {
        const QString numeral = named.captured(1);
        if (const std::optional<qint64> digits = danmakuDecimal(numeral))
            return digits;
        return danmakuChineseNumeralValue(numeral);
    }
    const QRegularExpressionMatch tagged = latin.match(title);
    // Only one branch of the pattern can match, so the captured group tells "Season 2" (group 1)
    // from "S2" (group 2).
    if (tagged.hasMatch())
        return danmakuDecimal(tagged.hasCaptured(1) ? tagged.captured(1) : tagged.captured(2));
    return std::nullopt;
}

// Adds up to 50 points for the title, then adjusts for season, year, media kind and words that
// mark extras. The highest total is 50 + 20 + 10 + 10 = 90. It can fall below 0, and
// pickDanmakuEpisode drops results that are not above 0.
double danmakuAnimeScore(const DanmakuSearchAnime& anime, const QString& query,
                         const DanmakuMediaFacts& facts) {
    static const QRegularExpression yearPattern = danmakuPattern(QStringLiteral("(19|20)\\d{2}"));
    static const QStringList compilationWords{
        QStringLiteral("精编"), QStringLiteral("合集"), QStringLiteral("精选"), QStringLiteral("剪辑"),
        QStringLiteral("花絮"), QStringLiteral("番外"), QStringLiteral("幕后"), QStringLiteral("特辑")};
    static const QStringList specialWords{QStringLiteral("ova"),    QStringLiteral("sp"),
                                          QStringLiteral("特别篇"), QStringLiteral("剧场版"),
                                          QStringLiteral("pv"),     QStringLiteral("短片")};
    const QString t = normalizeDanmakuTitle(anime.animeTitle);
    const QString q = normalizeDanmakuTitle(query);
    double score = 0;
    if (t == q) {
        score += 50;
    } else if (t.contains(q) || q.contains(t)) {
        // The closer the two lengths, the higher the score: query "abcd" in title "abcdef" gives
        // 30 + 15 × 4/6 = 40. A title shorter than the query is capped at 45, below the 50 of an
        // exact match. The empty-title case avoids a division by zero.
        const double ratio = t.isEmpty() ? 1.0 : double(q.size()) / double(t.size());
        score += 30 + 15 * std::min(1.0, std::max(0.0, ratio));
    } else {
        score += 50 * danmakuBigramSimilarity(t, q);
    }

    // Reads the raw title, because normalization would drop a season written in brackets. A title
    // that names no season is taken to fit season 1, so it loses points only when season 2 or
    // later is wanted. Naming a different season costs 30, more than a right one earns.
    if (facts.seasonNumber) {
        if (const std::optional<qint64> season = danmakuSeasonOfTitle(anime.animeTitle))
            score += *season == *facts.seasonNumber ? 20 : -30;
        else if (*facts.seasonNumber >= 2)
            score -= 10;
    }

    if (facts.productionYear) {
        // The raw title again, as the year often stands in brackets. For a production year of
        // 2020, a title with 2019 gains 10 and one with 2017 gains 5; 2015 changes nothing, and
        // 2012 loses 5. A title without a year is left alone.
        const QRegularExpressionMatch year = yearPattern.match(anime.animeTitle);
        if (year.hasMatch()) {
            const qint64 d = std::abs(year.captured(0).toLongLong() - *facts.productionYear);
            if (d <= 1)
                score += 10;
            else if (d <= 3)
                score += 5;
            else if (d >= 8)
                score -= 5;
        }
    }

    const QString type = anime.type.toLower();
    // An absent kind equals neither name, so no type points are given or taken.
    if (facts.kind == QStringLiteral("episode")) {
        if (type.contains(QStringLiteral("tv")) || type == QStringLiteral("tvseries") ||
            anime.animeTitle.contains(QStringLiteral("综艺")))
            score += 10;
        else if (type == QStringLiteral("movie") || type == QStringLiteral("ova") ||
                 type == QStringLiteral("special"))
            score -= 10;
    } else if (facts.kind == QStringLiteral("movie")) {
        if (type == QStringLiteral("movie"))
            score += 10;
    }

    const auto containsAny = [](const QString& text, const QStringList& words) {
        return std::any_of(words.begin(), words.end(),
                           [&text](const QString& word) { return text.contains(word); });
    };
    // At most one of the two deductions applies, and the compilation words are checked first. The
    // smaller one is waived when the query itself contains one of the special words, since such a
    // release is then what was searched for.
    if (containsAny(anime.animeTitle, compilationWords)) {
        score -= 25;
    } else if (containsAny(anime.animeTitle.toLower(), specialWords)) {
        if (!containsAny(query.toLower(), specialWords))
            score -= 15;
    }
    return score;
}

// Compiles the ways a title may write the number, so that a loop over many episodes only has to
// match. For number 3 these include "第03话", "EP3", "#3", "[03]", a leading "3. " and a trailing "
// - 03". The "0*" accepts zero padding.
DanmakuEpisodeNumberTest::DanmakuEpisodeNumberTest(qint64 episodeNumber,
                                                   std::optional<qint64> seasonNumber)
    : season_(seasonNumber) {
    const QString n = QString::number(episodeNumber);
    const QString s = danmakuBlankClass();
    // "\z" where a browser's "$" means the end of the text (PCRE2's "$" also matches before a
    // final line break).
    const QString notDigit = QStringLiteral("(?:\\D|\\z)");
    seasonEpisode_ = danmakuPattern(QStringLiteral("[Ss](\\d+)[Ee]0*") + n + notDigit);
    patterns_.push_back(danmakuPattern(QStringLiteral("第") + s + QStringLiteral("*0*") + n + s +
                                       QStringLiteral("*[话集話期]")));
    patterns_.push_back(danmakuPattern(QStringLiteral("[Ee][Pp]?") + s + QStringLiteral("*0*") + n +
                                       notDigit));
    patterns_.push_back(danmakuPattern(QStringLiteral("#") + s + QStringLiteral("*0*") + n + notDigit));
    patterns_.push_back(danmakuPattern(QStringLiteral("[\\[\\(（【]") + s + QStringLiteral("*0*") +
                                       n + s + QStringLiteral("*[\\]\\)）】]")));
    // A number at the start needs a blank after it here, or one of the listed marks in the next
    // pattern, so "3 Dawn" and "3.Dawn" pass while "30 Dawn" does not.
    patterns_.push_back(danmakuPattern(QStringLiteral("^") + s + QStringLiteral("*0*") + n + s));
    patterns_.push_back(danmakuPattern(QStringLiteral("^") + s + QStringLiteral("*0*") + n + s +
                                       QStringLiteral("*[\\.\\-_]")));
    // A number at the end must open the title or follow a blank, hyphen, underscore or dot, so
    // "Show 13" does not pass for episode 3.
    patterns_.push_back(danmakuPattern(QStringLiteral("(?:^|") + danmakuBlankClass(QStringLiteral("\\-_\\.")) +
                                       QStringLiteral(")0*") + n + s + QStringLiteral("*\\z")));
    // Adds the numeral form, such as 第十二话 for 12, only where danmakuChineseNumeral has one.
    const QString numeral = danmakuChineseNumeral(episodeNumber);
    if (!numeral.isEmpty())
        patterns_.push_back(danmakuPattern(QStringLiteral("第") + s + QStringLiteral("*") + numeral +
                                           s + QStringLiteral("*[话集話期]")));
}

bool DanmakuEpisodeNumberTest::matches(const QString& episodeTitle) const {
    const QRegularExpressionMatch tagged = seasonEpisode_.match(episodeTitle);
    if (tagged.hasMatch()) {
        const std::optional<qint64> season = danmakuDecimal(tagged.captured(1));
        if (!season_ || !season || *season == *season_)
            return true;
    }
    // One pattern is enough. The search looks anywhere in the title, so only the anchors inside a
    // pattern tie it to the start or the end.
    return std::any_of(patterns_.begin(), patterns_.end(), [&episodeTitle](const QRegularExpression& p) {
        return p.match(episodeTitle).hasMatch();
    });
}

// Ranges from 0 to 80. A null `numberTest` leaves out the number part. Only the title is
// normalized here, so `cleanedName` must arrive normalized, as cleanDanmakuEpisodeName returns it.
double danmakuEpisodeScore(const QString& episodeTitle, const QString& cleanedName,
                           const DanmakuEpisodeNumberTest* numberTest) {
    double score = numberTest && numberTest->matches(episodeTitle) ? 30 : 0;
    if (!cleanedName.isEmpty()) {
        const QString normalized = normalizeDanmakuEpisodeTitle(episodeTitle);
        if (!normalized.isEmpty())
            score += 50 * danmakuBigramSimilarity(normalized, cleanedName);
    }
    return score;
}

// An empty `match` means that nothing was good enough; the log then explains how far the choice
// got. With `episodeSearch` off, the title score alone decides. With it on, an episode has to pass
// its own threshold and a combined one.
DanmakuPick pickDanmakuEpisode(const std::vector<DanmakuSearchAnime>& animes, const QString& query,
                               const DanmakuMediaFacts& facts, bool episodeSearch,
                               const QString& cleanedName) {
    DanmakuPick pick;
    struct Scored {
        // Points into `animes`, which outlives this call; the result copies the texts it needs and
        // keeps no pointer.
        const DanmakuSearchAnime* anime;
        double score;
    };
    std::vector<Scored> scored;
    for (const DanmakuSearchAnime& anime : animes) {
        const double score = danmakuAnimeScore(anime, query, facts);
        if (score > 0)
            scored.push_back({&anime, score});
    }
    // The stable sort keeps results with equal scores in the order they were given, so the same
    // input yields the same pick.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    if (scored.empty()) {
        pick.log.push_back({QStringLiteral("[series] No anime passed title-score filter"), false});
        return pick;
    }
    // The minimum keeps a shorter list at its own size; growing it to three would add entries with
    // a null anime pointer.
    scored.resize(std::min<size_t>(scored.size(), 3));
    QStringList top;
    for (const Scored& candidate : scored)
        top << candidate.anime->animeTitle + QLatin1Char('(') + danmakuOneDecimal(candidate.score) +
                   QLatin1Char(')');
    pick.log.push_back({QStringLiteral("[series] Top anime: ") + top.join(QStringLiteral(" | ")), false});

    // For a film or single item, takes the first episode of the best-ranked title that has one.
    // Titles without episodes are passed over, and if none of the three has any, the match stays
    // empty.
    if (!episodeSearch) {
        for (const Scored& candidate : scored) {
            if (candidate.anime->episodes.empty())
                continue;
            const DanmakuSearchEpisode& episode = candidate.anime->episodes.front();
            pick.log.push_back({QStringLiteral("[series] Picked (movie/single): ") +
                                    candidate.anime->animeTitle + QStringLiteral(" → ") +
                                    episode.episodeTitle,
                                false});
            pick.match = DanmakuMatchResult{episode.episodeId, candidate.anime->animeTitle,
                                            episode.episodeTitle};
            return pick;
        }
        return pick;
    }

    // Without an episode number no episode can be told from another: nothing is bound.
    if (!facts.episodeNumber) {
        pick.log.push_back({QStringLiteral("[series] No episode number to match"), true});
        return pick;
    }
    const DanmakuEpisodeNumberTest numberTest(*facts.episodeNumber, facts.seasonNumber);
    struct Signal {
        QString episodeTitle;
        double score;
    };
    // Collects each episode that scored above 0, even below the threshold, so that a failed choice
    // can show what came closest.
    std::vector<Signal> episodeSignals;
    std::optional<DanmakuMatchResult> best;
    double bestCombined = 0;
    double bestEpisodeScore = 0;
    for (const Scored& candidate : scored) {
        for (const DanmakuSearchEpisode& episode : candidate.anime->episodes) {
            const double score = danmakuEpisodeScore(episode.episodeTitle, cleanedName, &numberTest);
            if (score > 0)
                episodeSignals.push_back({episode.episodeTitle, score});
            // A passing number test alone gives 30 and is enough. Without it, the name must reach
            // a similarity of 0.36, as 50 × 0.36 = 18. This keeps a strong series title from
            // carrying an unrelated episode.
            if (score < 18)
                continue;
            const double combined = candidate.score + score;
            // The series score counts too: a series at 55 with an episode at 30 (85) beats one at
            // 60 with an episode at 20 (80). The strict comparison leaves a tie with the earlier
            // candidate, which comes from the higher-ranked series or earlier in its list.
            if (!best || combined > bestCombined) {
                best = DanmakuMatchResult{episode.episodeId, candidate.anime->animeTitle,
                                          episode.episodeTitle};
                bestCombined = combined;
                bestEpisodeScore = score;
            }
        }
    }
    // A second threshold on the sum guards against a barely related series: an episode score of 30
    // needs at least 5 from the title.
    if (best && bestCombined >= 35) {
        pick.log.push_back({QStringLiteral("[series] Picked: ") + best->animeTitle +
                                QStringLiteral(" → ") + best->episodeTitle +
                                QStringLiteral(" (combined=") + danmakuOneDecimal(bestCombined) +
                                QStringLiteral(", ep=") + danmakuOneDecimal(bestEpisodeScore) +
                                QLatin1Char(')'),
                            false});
        pick.match = best;
        return pick;
    }
    if (episodeSignals.empty()) {
        pick.log.push_back(
            {QStringLiteral("[series] All episodes scored 0 (nothing matched epNum or epName)"), true});
        return pick;
    }
    // Orders the signals for the log only; no match is chosen from here on.
    std::stable_sort(episodeSignals.begin(), episodeSignals.end(),
                     [](const Signal& a, const Signal& b) { return a.score > b.score; });
    QStringList shown;
    for (size_t i = 0; i < episodeSignals.size() && i < 3; ++i)
        shown << QLatin1Char('"') + episodeSignals[i].episodeTitle + QStringLiteral("\"(ep=") +
                     danmakuOneDecimal(episodeSignals[i].score) + QLatin1Char(')');
    pick.log.push_back({QStringLiteral("[series] Best episode signals (need ≥18.0): ") +
                            shown.join(QStringLiteral(" | ")),
                        true});
    return pick;
}

// Without a series name or an episode number the item is named like a film: "Dawn" from 2020
// becomes "Dawn (2020).mkv". A title that already contains the year, or an item with no known
// year, returns the title unchanged, with no extension added.
QString danmakuFallbackFileName(const DanmakuMediaFacts& facts, const QString& title) {
    if (!hasFactText(facts.seriesName) || !facts.episodeNumber) {
        if (facts.productionYear && !title.contains(QString::number(*facts.productionYear)))
            return title + QStringLiteral(" (") + QString::number(*facts.productionYear) +
                   QStringLiteral(").mkv");
        return title;
    }
    // A missing season is written as 1. Two digits are a minimum width, so episode 3 of "Show"
    // gives "Show S01E03" and episode 123 keeps all its digits.
    QString name = *facts.seriesName + QStringLiteral(" S") +
                   QStringLiteral("%1").arg(facts.seasonNumber.value_or(1), 2, 10, QLatin1Char('0')) +
                   QStringLiteral("E") +
                   QStringLiteral("%1").arg(*facts.episodeNumber, 2, 10, QLatin1Char('0'));
    if (facts.productionYear)
        name += QStringLiteral(" (") + QString::number(*facts.productionYear) + QLatin1Char(')');
    return name + QStringLiteral(".mkv");
}

// "Show, show；Dawn" gives "Show" and "Dawn": duplicates are found without regard to case, and the
// first spelling is the one returned. Separators at either end produce empty parts, which are
// skipped.
QStringList splitDanmakuKeywords(const QString& query) {
    static const QRegularExpression separators =
        danmakuPattern(danmakuBlankClass(QStringLiteral(",，、;；")) + QStringLiteral("+"));
    QStringList keywords;
    QStringList seen;
    for (const QString& part : query.split(separators)) {
        const QString keyword = trimUnicodeBlanks(part).toString();
        if (keyword.isEmpty())
            continue;
        const QString folded = keyword.toLower();
        if (seen.contains(folded))
            continue;
        seen << folded;
        keywords << keyword;
        // The limit counts accepted keywords, so blanks and duplicates do not use it up.
        if (keywords.size() == 5)
            break;
    }
    return keywords;
}

// A series name that is not blank wins outright. Otherwise the title is cut at its episode tag:
// "Show.Name.S01E02.1080p.mkv" loses the extension, then ".S01E02.1080p", and ends as "Show Name".
QString defaultDanmakuSearchKeyword(const DanmakuMediaFacts& facts, const QString& title) {
    static const QRegularExpression episodeTag = danmakuPattern(
        danmakuBlankClass(QStringLiteral("\\.\\-_")) + QStringLiteral("*[Ss]\\d{1,2}[Ee]\\d{1,3}.*$"));
    static const QRegularExpression chineseTag = danmakuPattern(
        QStringLiteral("第") + danmakuBlankClass() + QStringLiteral("*\\d+") + danmakuBlankClass() +
        QStringLiteral("*[话集話期].*$"));
    static const QRegularExpression dots = danmakuPattern(QStringLiteral("[\\._]+"));
    static const QRegularExpression blanks = danmakuPattern(danmakuBlankClass() + QStringLiteral("+"));
    if (facts.seriesName) {
        const QString series = trimUnicodeBlanks(*facts.seriesName).toString();
        if (!series.isEmpty())
            return series;
    }
    const QString trimmed = trimUnicodeBlanks(title).toString();
    QString text = FileExtensions::stripVideoExtension(trimmed);
    const QRegularExpressionMatch tag = episodeTag.match(text);
    if (tag.hasMatch())
        text.remove(tag.capturedStart(), tag.capturedLength());
    const QRegularExpressionMatch chinese = chineseTag.match(text);
    if (chinese.hasMatch())
        text.remove(chinese.capturedStart(), chinese.capturedLength());
    // Dots and underscores become spaces before blanks are collapsed, so a mix such as "._ " ends
    // as a single space.
    text.replace(dots, QStringLiteral(" "));
    text.replace(blanks, QStringLiteral(" "));
    text = trimUnicodeBlanks(text).toString();
    // A title that is nothing but a tag, such as "S01E02", would leave no keyword, so the trimmed
    // title is used instead.
    return text.isEmpty() ? trimmed : text;
}

std::vector<DanmakuComment> syntheticDanmaku(std::chrono::milliseconds duration) {
    static const int palette[] = {16731471, 16766566, 7590205, 4237823, 9589982, 16756178};
    static const QString texts[] = {
        QStringLiteral("233"), QStringLiteral("哈哈哈"), QStringLiteral("前方高能"),
        QStringLiteral("lol lol"), QStringLiteral("牛逼啊"), QStringLiteral("这里笑死我了"),
        QStringLiteral("nice one"), QStringLiteral("好家伙"), QStringLiteral("经典还是经典"),
        QStringLiteral("orz orz orz"), QStringLiteral("啊这是什么操作"),
        QStringLiteral("this is amazing"), QStringLiteral("泪目了朋友们"),
        QStringLiteral("我不理解这波操作"), QStringLiteral("wtf just happened"),
        QStringLiteral("弹幕护体"), QStringLiteral("这段我看了八百遍了都不腻"),
        QStringLiteral("so good right now"), QStringLiteral("导演我信你个鬼"),
        QStringLiteral("卧槽卧槽卧槽"), QStringLiteral("什么鬼东西啊"),
        QStringLiteral("大佬牛逼666666"), QStringLiteral("amazing scene right here"),
        QStringLiteral("这波操作我给满分"), QStringLiteral("哈哈哈哈哈哈哈哈哈哈哈哈"),
        QStringLiteral("？？？？？"), QStringLiteral("啊啊啊啊啊啊啊啊"),
        QStringLiteral("yes yes yes yes"), QStringLiteral("前排前排前排占座"),
        QStringLiteral("来了来了终于来了")};
    std::vector<DanmakuComment> comments;
    if (duration.count() <= 0)
        return comments;
    const double length = double(duration.count()) / 1000.0;
    // The cap of 60,000 is reached at 10,000 seconds; longer media get the same number spread more
    // thinly, so 20,000 seconds averages three a second. Very short media round to none: 80 ms
    // gives 0.48 and an empty list. That return also protects the division by `count` below.
    const qint64 count = std::clamp<qint64>(qint64(std::round(length * 6)), 0, 60'000);
    if (count == 0)
        return comments;
    // The fixed seed makes the list repeatable, as the standard defines this engine's output
    // exactly.
    std::mt19937 generator(1);
    const double slot = length / double(count);
    comments.reserve(size_t(count));
    const QString synthetic = QStringLiteral("synthetic");
    // The order of the draws is part of the result: time, mode, color, a palette index if the
    // color is not white, then the text. Adding, dropping or swapping a draw changes the comments
    // that follow.
    for (qint64 i = 0; i < count; ++i) {
        DanmakuComment comment;
        const double u = syntheticUnitDraw(generator);
        // Moves the comment by up to half a slot either way, so the spacing looks irregular while
        // the density stays even. The first one could land before 0, hence the clamp.
        comment.time = std::clamp(slot * double(i) + slot * (u - 0.5), 0.0, length);
        const double r = syntheticUnitDraw(generator);
        // Nine in ten scroll; the rest split evenly between top (5) and bottom (4). A draw of 0.93
        // gives 5.
        comment.mode = r < 0.9 ? 1 : r < 0.95 ? 5 : 4;
        const double c = syntheticUnitDraw(generator);
        // Four in five are white. The bound must equal the palette's length, just as the 30 below
        // must equal the number of texts: a larger bound would read past the array, a smaller one
        // would leave entries unused.
        comment.color = c < 0.8 ? 0xFFFFFF : palette[syntheticIndexDraw(generator, 6)];
        comment.content = texts[syntheticIndexDraw(generator, 30)];
        comment.serverId = synthetic;
        comments.push_back(std::move(comment));
    }
    std::stable_sort(comments.begin(), comments.end(),
                     [](const DanmakuComment& a, const DanmakuComment& b) { return a.time < b.time; });
    return comments;
}

} // namespace kestro
