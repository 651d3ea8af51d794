/*
 * Guesses from a file name and its two enclosing folder names whether a video is an episode or a
 * film, and with which series, season, episode and year. Parsing first rejects extras by keyword,
 * then tries the episode rules in a fixed order, then a season folder alone, then a year alone;
 * the first that succeeds fixes the confidence. A rule hands over the position where its match
 * starts, and the text before it is cleaned into the series name, with the folders as fallback.
 * The expressions are built once and shared, and cheap character scans run before most of them.
 * The metadata builder derives the folder names from a path and turns the parse result into JSON.
 */
#include "domain/media/filename_parser.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <limits>

#include "core/formatting/file_extensions.h"
#include "domain/media/unicode_blank.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using Re = QRegularExpression;

Re compiled(const QString& pattern, bool caseInsensitive = false) {
    // "{WS}" inside a bracket expression stands for the Unicode white space; \d and \b stay
    // ASCII.
    QString spelled = pattern;
    spelled.replace(QStringLiteral("{WS}"), unicodeBlankClassMembers());
    Re re(spelled, caseInsensitive ? Re::CaseInsensitiveOption : Re::NoPatternOption);
    // Compiles the expression here, so that the cost falls on building the table and not on the
    // first name parsed.
    re.optimize();
    return re;
}

// "\z" is the end of the text: PCRE2's "$" also matches before a final line break.
struct Patterns {
    const Re skipKeywords = compiled(
        QStringLiteral(
            "\\b(trailer|sample|extra|extras|bonus|behind[{WS}._\\-]?the[{WS}._\\-]?scenes|"
            "menu|nc(?:op|ed)|preview)\\b|预告|花絮|样片|彩蛋|片头|片尾"),
        true);
    const Re sxxExx = compiled(QStringLiteral("[Ss](\\d{1,2})[{WS}._\\-]*[Ee](\\d{1,3})"));
    // A non-digit or the start must precede the one or two season digits, so a resolution such as
    // "1920x1080" does not match. The "x" is lower case, as in the scan that guards this rule.
    const Re nxn = compiled(QStringLiteral("(?:^|[^\\d])(\\d{1,2})x(\\d{1,3})(?:[^\\d]|\\z)"));
    const Re zhSeason =
        compiled(QStringLiteral("第[{WS}]*([0-9零一二三四五六七八九十百]+)[{WS}]*季"));
    const Re zhEpisode =
        compiled(QStringLiteral("第[{WS}]*([0-9零一二三四五六七八九十百]+)[{WS}]*[集话話]"));
    const Re epWord = compiled(QStringLiteral("\\b(?:EP|Episode)[{WS}._\\-]*(\\d{1,3})\\b"), true);
    // The closing bracket must follow two or three digits directly: "[05]" matches, "[1080p]" and
    // "[2010]" do not.
    const Re bracketNum = compiled(QStringLiteral("\\[(\\d{2,3})\\]"));
    // The dash needs a blank or the start of the text before it, so the hyphen in "Part-2" is
    // passed over. The lookahead keeps "- 1080p" from being read as episode 108.
    const Re bareDashNum =
        compiled(QStringLiteral("(?:^|[{WS}])-[{WS}]*(\\d{1,3})(?=[{WS}]|\\.|\\[|\\z)"));
    const Re enSeasonDir = compiled(QStringLiteral("^(?:Season|S)[{WS}._\\-]*(\\d{1,2})\\z"), true);
    const Re zhSeasonDir =
        compiled(QStringLiteral("^第[{WS}]*([0-9零一二三四五六七八九十百]+)[{WS}]*季\\z"));
    // The start and the end of the text count as delimiters, as if it had a blank at each end.
    const Re yearBounded = compiled(
        QStringLiteral("(?:^|[\\(\\[\\.\\-_{WS}])((?:19|20)\\d{2})(?:[\\)\\]\\.\\-_{WS}]|\\z)"));
    // Takes out the whole bracket when one known tag occurs in it, so "[Grp 1080p x265]"
    // disappears together with its other words.
    const Re releaseTags = compiled(
        QStringLiteral("\\[(?:[^\\[\\]]*(?:1080p|2160p|4k|720p|480p|bdrip|blu[-_{WS}]?ray|"
                       "web[-_{WS}]?dl|webrip|hdtv|x264|x265|hevc|h\\.?264|h\\.?265|aac|ac3|dts|"
                       "flac|10bit|hi10p)[^\\[\\]]*)\\]"),
        true);
    const Re bareTags = compiled(
        QStringLiteral("\\b(?:1080p|2160p|4k|720p|480p|bdrip|blu[-_{WS}]?ray|web[-_{WS}]?dl|webrip|"
                       "hdtv|x264|x265|hevc|h\\.?264|h\\.?265|aac|ac3|dts|flac|10bit|hi10p|remux|"
                       "repack|proper)\\b"),
        true);
    const Re leadingGroup = compiled(QStringLiteral("^[{WS}]*\\[[^\\[\\]]{1,32}\\][{WS}]*"));
    const Re bracketedYear =
        compiled(QStringLiteral("[{WS}]*[\\(\\[][{WS}]*(?:19|20)\\d{2}[{WS}]*[\\)\\]][{WS}]*"));
};

// Built on the first call and kept for the life of the process; threads that arrive during the
// construction wait for it to finish.
const Patterns& patterns() {
    static const Patterns built;
    return built;
}

// Cheap scans for what a pattern cannot match without; a name that lacks it skips the
// expression, whose every run costs more than the scan.
bool isAsciiDigit(QChar c) {
    // QChar::isDigit would also accept digits of other scripts, which \d in these expressions does
    // not match.
    return c >= u'0' && c <= u'9';
}

// "[Ss]\d": where an SxxExx match starts.
bool mayHoldSeasonEpisode(QStringView text) {
    // A scan may let through a name that the expression then refuses, but must not refuse one that
    // it would match. Widening an expression therefore means widening its scan too.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if ((text[i] == u'S' || text[i] == u's') && isAsciiDigit(text[i + 1]))
            return true;
    }
    return false;
}

// "\dx\d": the middle of an NxN match.
bool mayHoldCross(QStringView text) {
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == u'x' && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]))
            return true;
    }
    return false;
}

// "[\d\d": the start of a bracketed episode number.
bool mayHoldBracketNumber(QStringView text) {
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == u'[' && isAsciiDigit(text[i + 1]) && isAsciiDigit(text[i + 2]))
            return true;
    }
    return false;
}

// "-", blanks, a digit: the core of a bare dash number.
bool mayHoldDashNumber(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'-')
            continue;
        qsizetype j = i + 1;
        // The blanks skipped here have to be the ones "{WS}" expands to, or the scan would drop
        // names that the dash expression accepts.
        while (j < text.size() && isUnicodeBlank(text[j].unicode()))
            ++j;
        if (j < text.size() && isAsciiDigit(text[j]))
            return true;
    }
    return false;
}

// Season folder names begin with S, s or 第.
bool mayBeSeasonFolder(QStringView trimmed) {
    // Expects the text already trimmed, since it looks at the first character alone and the folder
    // expressions are anchored there.
    return !trimmed.isEmpty() &&
           (trimmed.front() == u'S' || trimmed.front() == u's' || trimmed.front() == u'第');
}

// Folder names that hold films or downloads of any kind, never one series.
bool isGenericFolderName(const QString& lowered) {
    static const QSet<QString> names{
        QStringLiteral("movies"), QStringLiteral("films"),     QStringLiteral("电影"),
        QStringLiteral("影片"),   QStringLiteral("downloads"), QStringLiteral("download"),
        QStringLiteral("下载"),   QStringLiteral("videos"),    QStringLiteral("video"),
        QStringLiteral("视频"),   QStringLiteral("media"),     QStringLiteral("temp"),
        QStringLiteral("tmp")};
    return names.contains(lowered);
}

// The local calendar year, worked out again only when the clock leaves the year last seen.
int currentYear() {
    // The initial range from 1 to 0 is empty, so the first call on each thread computes the year.
    // Being thread-local, the three values need no lock.
    thread_local qint64 yearStart = 1;
    thread_local qint64 yearEnd = 0;
    thread_local int year = 0;
    const qint64 now = Clock::instance().now().microsSinceEpoch;
    if (now < yearStart || now >= yearEnd) {
        const auto startOf = [](int y) {
            // The clock counts microseconds and QDateTime milliseconds, hence the factor 1000 here
            // and the division below. The bounds are local midnights on 1 January, the end being
            // exclusive.
            return QDateTime(QDate(y, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
        };
        year = QDateTime::fromMSecsSinceEpoch(now / 1000).date().year();
        yearStart = startOf(year);
        yearEnd = startOf(year + 1);
    }
    return year;
}

// Gives -1 for anything but a digit, including 十 and 百, which the caller treats as multipliers.
int chineseDigit(char16_t c) {
    switch (c) {
    case u'零':
    case u'〇':
        return 0;
    case u'一':
        return 1;
    case u'二':
    case u'两':
        return 2;
    case u'三':
        return 3;
    case u'四':
        return 4;
    case u'五':
        return 5;
    case u'六':
        return 6;
    case u'七':
        return 7;
    case u'八':
        return 8;
    case u'九':
        return 9;
    default:
        return -1;
    }
}

// ASCII digits as a decimal number, or Chinese numerals with 十 and 百 ("二十三" is 23). Numbers
// that do not fit an int convert to nothing.
std::optional<int> zhNumToInt(QStringView text) {
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // An empty text must not count as digits: all_of holds for an empty range and would turn it
    // into 0. It goes through the numeral branch instead and ends as nothing, because the total
    // stays 0.
    const bool asciiDigits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    if (asciiDigits) {
        qint64 value = 0;
        for (QChar c : text) {
            value = value * 10 + (c.unicode() - u'0');
            // Checked after each digit, so the 64-bit value stays far from overflow however long
            // the digits run: "2147483648" already stops here.
            if (value > kMax)
                return std::nullopt;
        }
        return int(value);
    }
    qint64 total = 0;
    // Holds the last digit until a multiplier or the end of the text uses it. For 二十三, 2 is
    // pending, 十 adds 2 × 10, then 3 is pending and is added after the loop, giving 23.
    int pending = -1; // none
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (const int digit = chineseDigit(u); digit >= 0) {
            pending = digit;
        } else if (u == u'十' || u == u'百') {
            // A multiplier without a digit before it counts once: 十二 is 10 + 2 = 12. In 一百零五 the 零
            // is pending only until 五 replaces it, so the sum is 105.
            total += qint64(pending >= 0 ? pending : 1) * (u == u'十' ? 10 : 100);
            pending = -1;
        } else {
            // Mixed spellings end here too: the name expressions admit "1十", but an ASCII digit is
            // no numeral in this branch.
            return std::nullopt;
        }
        if (total > kMax)
            return std::nullopt;
    }
    total += std::max(pending, 0);
    // Zero written as a numeral converts to nothing, whereas ASCII "0" has returned 0 above.
    if (total == 0 || total > kMax)
        return std::nullopt;
    return int(total);
}

// A year starts with 19 or 20: most names have neither, and skip the expression.
bool mayHoldYear(QStringView text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t next = text[i + 1].unicode();
        if ((c == u'1' && next == u'9') || (c == u'2' && next == u'0'))
            return true;
    }
    return false;
}

// The first bounded year in the text decides. The limit moves with the clock: in 2024, "Film
// (2026)" gives 2026 and "Film (2027)" gives nothing.
std::optional<int> extractYear(const QString& text) {
    if (!mayHoldYear(text))
        return std::nullopt;
    const auto match = patterns().yearBounded.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.capturedView(1).toInt();
    if (year < 1900 || year > currentYear() + 2)
        return std::nullopt;
    return year;
}

// Reads the season from a folder whose whole trimmed name is a season label: "Season 02" and 第二季
// both give 2, "Season 2 Extras" gives nothing. Season 0 is a value here, distinct from no season.
std::optional<int> seasonFromParent(const std::optional<QString>& dir) {
    if (!dir || dir->isEmpty())
        return std::nullopt;
    const QStringView name = trimUnicodeBlanks(*dir);
    if (!mayBeSeasonFolder(name))
        return std::nullopt;
    if (const auto en = patterns().enSeasonDir.match(name); en.hasMatch())
        return en.capturedView(1).toInt();
    if (const auto zh = patterns().zhSeasonDir.match(name); zh.hasMatch())
        return zhNumToInt(zh.capturedView(1));
    return std::nullopt;
}

// Gate for the two weakest episode rules: the parent folder must have at least three UTF-16 units
// after trimming and must not be a generic name. A "[05]" in "Downloads" is thus no episode, while
// the same name in a folder called after a series is.
bool isLikelyAnimeContext(const std::optional<QString>& parentDir) {
    if (!parentDir || trimUnicodeBlanks(*parentDir).size() < 3)
        return false;
    return !isGenericFolderName(parentDir->toLower());
}

// Covers the hyphen, the en dash and the em dash, since each may separate a series name from its
// number.
bool isDashOrBlank(char16_t c) {
    return c == u'-' || c == u'–' || c == u'—' || isUnicodeBlank(c);
}

// A series name out of a file-name prefix or a folder name: release tags, a leading group tag
// and bracketed years removed, points and underscores as blanks, blanks collapsed, no dashes at
// the ends.
QString cleanSeriesName(const QString& text) {
    if (text.isEmpty())
        return text;
    const Patterns& p = patterns();
    const QString blank(QLatin1Char(' '));
    // A replacement runs only after a plain match found something: most names hold none of
    // these, and a plain match costs far less than a replacement that finds nothing.
    const auto replaceAll = [&blank](QString& s, const Re& re) {
        if (re.match(s).hasMatch())
            s.replace(re, blank);
    };
    QString s = text;
    // Taken once before the removals; it merely spares the bracket expressions for names that
    // cannot match them.
    const bool hasBracket = s.contains(u'[') && s.contains(u']');
    // Bracketed tags go before bare ones, which would otherwise leave empty brackets behind. It
    // also brings a group tag to the front: "[1080p][Grp] Show" becomes " [Grp] Show", and the
    // next bracket step can remove the group.
    if (hasBracket)
        replaceAll(s, p.releaseTags);
    // Has to run while the points are still there: "h.264" is a tag, but once the points are
    // blanks "h 264" would stay in the name.
    replaceAll(s, p.bareTags);
    if (hasBracket && trimUnicodeBlanks(s).startsWith(u'[')) {
        // Anchored at the start, so the first match is the only one.
        if (const auto group = p.leadingGroup.match(s); group.hasMatch())
            s.remove(0, group.capturedLength(0));
    }
    // A year without brackets stays, as it may belong to the title: "Show.2010." ends as "Show
    // 2010".
    if ((s.contains(u'(') || s.contains(u'[')) && mayHoldYear(s))
        replaceAll(s, p.bracketedYear);

    // Runs of points, underscores and white space become one blank.
    QString collapsed;
    collapsed.reserve(s.size());
    // Collapsing comes after the removals because each replacement leaves a blank. "[Grp]
    // My.Show_(2010) - " is "My.Show_ - " by now, becomes "My Show - " in this loop and "My Show"
    // after the two loops below.
    bool inRun = false;
    for (QChar c : std::as_const(s)) {
        const char16_t u = c.unicode();
        if (u == u'.' || u == u'_' || isUnicodeBlank(u)) {
            if (!inRun)
                collapsed.append(QLatin1Char(' '));
            inRun = true;
        } else {
            collapsed.append(c);
            inRun = false;
        }
    }
    qsizetype start = 0;
    qsizetype end = collapsed.size();
    while (start < end && isDashOrBlank(collapsed[start].unicode()))
        ++start;
    while (end > start && isDashOrBlank(collapsed[end - 1].unicode()))
        --end;
    return collapsed.sliced(start, end - start);
}

// Tells that a cleaned prefix is no usable series name: shorter than two UTF-16 units, or without
// a letter, such as "24" or "[01]".
bool looksLikeJustTags(const QString& text) {
    if (text.size() < 2)
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Letters outside the basic plane come as two units, neither of which is a letter by
        // itself, so the pair is joined before the test.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::isLetter(c))
            return false;
    }
    return true;
}

// Builds the result shared by the episode rules. The text before the cut becomes the series name;
// if nothing usable is left, the parent folder supplies it, or the grandparent when the parent is
// a season folder. "S01E02" in "Show/Season 1" has its cut at 0 and so gets "Show".
ParsedMediaInfo episodeResult(qsizetype cut, int episode, const std::optional<QString>& grandParent,
                              const std::optional<QString>& parent, std::optional<int> season,
                              const QString& name, double confidence, std::optional<int> year) {
    // QString::left returns the whole string for a negative length, so without the clamp such a
    // cut would take the full name for the series.
    cut = std::clamp<qsizetype>(cut, 0, name.size());
    QString candidate = cleanSeriesName(name.left(cut));
    if (candidate.isEmpty() || looksLikeJustTags(candidate)) {
        candidate = FilenameParser::isSeasonFolder(parent)
                        ? cleanSeriesName(grandParent.value_or(QString()))
                        : cleanSeriesName(parent.value_or(QString()));
    }
    ParsedMediaInfo info;
    info.kind = MediaKind::episode;
    // The name stays unset, not empty, when neither the prefix nor the folder gives one.
    if (!candidate.isEmpty())
        info.seriesName = candidate;
    info.seasonNumber = season;
    info.episodeNumber = episode;
    info.productionYear = year;
    info.confidence = confidence;
    return info;
}

// The groups read through this hold one to three ASCII digits, so the conversion neither fails nor
// overflows.
int capturedInt(const QRegularExpressionMatch& match, int group) {
    return match.capturedView(group).toInt();
}

// The episode rules in order; the first that applies gives the result.
std::optional<ParsedMediaInfo> episodeByRules(const QString& name,
                                              const std::optional<QString>& parent,
                                              const std::optional<QString>& grandParent,
                                              std::optional<int> year) {
    const Patterns& p = patterns();
    const auto result = [&](qsizetype cut, int episode, std::optional<int> season,
                            double confidence) {
        return episodeResult(cut, episode, grandParent, parent, season, name, confidence, year);
    };

    // The order decides, not the confidence: NxN is tried before the 第…集 rule although it scores
    // lower. Names with both forms change their result if the blocks are swapped.
    if (mayHoldSeasonEpisode(name)) {
        if (const auto m = p.sxxExx.match(name); m.hasMatch())
            return result(m.capturedStart(0), capturedInt(m, 2), capturedInt(m, 1), 0.95);
    }

    if (mayHoldCross(name)) {
        // The cut skips the non-digit the match may begin with: it is where the season starts.
        if (const auto m = p.nxn.match(name); m.hasMatch())
            return result(m.capturedStart(1), capturedInt(m, 2), capturedInt(m, 1), 0.85);
    }

    if (name.contains(u'第')) {
        if (const auto m = p.zhEpisode.match(name); m.hasMatch()) {
            // An episode number that does not convert is no match, and the later rules still get
            // their turn.
            if (const auto episode = zhNumToInt(m.capturedView(1))) {
                const auto seasonMatch = p.zhSeason.match(name);
                std::optional<int> season;
                qsizetype cut = m.capturedStart(0);
                if (seasonMatch.hasMatch()) {
                    season = zhNumToInt(seasonMatch.capturedView(1));
                    // The series name ends at whichever label comes first: "Show 第二季 第05集" is cut
                    // before 第二季, giving "Show", season 2, episode 5.
                    cut = std::min(cut, seasonMatch.capturedStart(0));
                }
                // Also reached when the name has a season label whose number does not convert; the
                // parent folder then supplies the season.
                if (!season)
                    season = seasonFromParent(parent);
                return result(cut, *episode, season, 0.9);
            }
        }
    }

    if (name.contains(u"ep", Qt::CaseInsensitive)) {
        if (const auto m = p.epWord.match(name); m.hasMatch())
            return result(m.capturedStart(0), capturedInt(m, 1), seasonFromParent(parent), 0.8);
    }

    // From here a bare number is the sole evidence, so the folder has to support it.
    if (!isLikelyAnimeContext(parent))
        return std::nullopt;
    if (mayHoldBracketNumber(name)) {
        // "[Grp] Show [05][1080p]" is cut at "[05]", and cleaning the prefix leaves "Show".
        if (const auto m = p.bracketNum.match(name); m.hasMatch())
            return result(m.capturedStart(0), capturedInt(m, 1), seasonFromParent(parent), 0.65);
    }
    if (mayHoldDashNumber(name)) {
        if (const auto m = p.bareDashNum.match(name); m.hasMatch())
            return result(m.capturedStart(0), capturedInt(m, 1), seasonFromParent(parent), 0.6);
    }
    return std::nullopt;
}

// The folder holding `path`: "/" for a top-level entry or a bare name; nothing for the root.
std::optional<QString> parentPath(const std::optional<QString>& path) {
    if (!path || path->isEmpty() || *path == QLatin1String("/"))
        return std::nullopt;
    const qsizetype slash = path->lastIndexOf(u'/');
    return slash > 0 ? path->left(slash) : QStringLiteral("/");
}

// The name of the folder holding `path`; empty at the top.
QString basenameOfParent(const std::optional<QString>& path) {
    const auto parent = parentPath(path);
    if (!parent || parent->isEmpty() || *parent == QLatin1String("/"))
        return {};
    // Without a slash lastIndexOf gives -1, so the copy starts at 0 and takes the whole text:
    // "Show/a.mkv" yields "Show".
    return parent->mid(parent->lastIndexOf(u'/') + 1);
}

// Turns an empty folder name into an absent one, the form in which the parser expects a missing
// folder.
std::optional<QString> presentName(QString name) {
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

namespace FilenameParser {

// Both folders are optional. A name with no evidence, or with a skip keyword, gives a
// default-constructed result.
ParsedMediaInfo parse(const QString& fileName, const std::optional<QString>& parentDir,
                      const std::optional<QString>& grandParentDir) {
    const QString name = FileExtensions::stripVideoExtension(fileName);
    const QString separator = QStringLiteral(" / ");
    // The keywords are searched in the name and both folders at once, so a file below a folder
    // called "Extras" is skipped whatever its own name. The separator keeps the end of one part
    // and the start of the next from forming a word together.
    if (patterns()
            .skipKeywords
            .match(name + separator + parentDir.value_or(QString()) + separator +
                   grandParentDir.value_or(QString()))
            .hasMatch())
        return {};

    const auto nameYear = extractYear(name);
    const auto parentYear = extractYear(parentDir.value_or(QString()));
    // The year in the file name wins over the one in the folder.
    const auto year = nameYear ? nameYear : parentYear;

    // Must precede the film branch: "Show.2010.S01E02" has a year too, but is an episode of 2010.
    if (auto episode = episodeByRules(name, parentDir, grandParentDir, year))
        return *episode;

    // A season folder is enough to call the file an episode even when its number is unknown: "05"
    // in "Show/Season 2" gives series "Show" and season 2, with the episode number left unset.
    if (const auto season = seasonFromParent(parentDir)) {
        ParsedMediaInfo info;
        info.kind = MediaKind::episode;
        info.seriesName = cleanSeriesName(grandParentDir.value_or(QString()));
        info.seasonNumber = season;
        info.productionYear = year;
        info.confidence = 0.55;
        return info;
    }

    if (!year)
        return {};
    ParsedMediaInfo info;
    info.kind = MediaKind::movie;
    info.productionYear = year;
    // A year found only in the folder says less about this file, hence the lower value.
    info.confidence = nameYear ? 0.85 : 0.7;
    return info;
}

// Takes the folders from the path but the name from its own argument, so the two need not agree.
// Keys come out in the order they are set here, and unknown values are left out, not written as
// null.
nlohmann::ordered_json buildPlayerMetadata(const QString& fileName,
                                           const std::optional<QString>& path,
                                           std::optional<qint64> durationSeconds) {
    const ParsedMediaInfo info = parse(fileName, presentName(basenameOfParent(path)),
                                       presentName(basenameOfParent(parentPath(path))));
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    // A file the parser could not classify, skipped extras included, is reported as a film.
    map["embyType"] =
        (info.kind == MediaKind::unknown ? QStringLiteral("movie") : toWire(info.kind))
            .toStdString();
    if (info.seriesName)
        map["seriesName"] = info.seriesName->toStdString();
    if (info.seasonNumber)
        map["seasonNumber"] = *info.seasonNumber;
    if (info.episodeNumber)
        map["episodeNumber"] = *info.episodeNumber;
    if (info.productionYear)
        map["productionYear"] = *info.productionYear;
    if (durationSeconds)
        map["durationSeconds"] = *durationSeconds;
    return map;
}

// Tests the form alone: 第1十季 is a season folder here, although its number converts to nothing in
// seasonFromParent. Trimming and expressions have to stay the same in both.
bool isSeasonFolder(const std::optional<QString>& name) {
    if (!name || name->isEmpty())
        return false;
    const QStringView trimmed = trimUnicodeBlanks(*name);
    if (!mayBeSeasonFolder(trimmed))
        return false;
    return patterns().enSeasonDir.match(trimmed).hasMatch() ||
           patterns().zhSeasonDir.match(trimmed).hasMatch();
}

} // namespace FilenameParser

} // namespace kestro
