/*
 * Turns the header text of an ASS script into a play height and the styles that sit at the bottom
 * of the picture, then answers how high two lines of subtitle would reach. The parser walks the
 * text once, line by line, keeping the current section and the latest field order; the value of a
 * Style line goes through that order to become a style or be dropped. Unreadable values become
 * empty optionals, and each place of use picks its own default. The two hash functions combine the
 * same members that equality compares.
 */
#include "domain/subtitle/ass_script_layout.h"

#include <QHashFunctions>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "player/models/value_text.h"
#include "toolkit/value_text.h"

namespace kestro {

namespace {

using Fields = QStringList;

// The field order for a "v4 styles" section with no Format line before its styles. It has no
// scaley, so such styles take the default of 100.
const Fields& v4Fields() {
    static const Fields fields{
        "name",   "fontname",    "fontsize", "primarycolour", "secondarycolour", "tertiarycolour",
        "backcolour", "bold",    "italic",   "borderstyle",   "outline",         "shadow",
        "alignment",  "marginl", "marginr",  "marginv",       "alphalevel",      "encoding"};
    return fields;
}

// The field order for the two V4+ section spellings, used until a Format line is read. The order
// matters, since values are matched to names by position alone.
const Fields& v4PlusFields() {
    static const Fields fields{
        "name",      "fontname",    "fontsize",  "primarycolour", "secondarycolour",
        "outlinecolour", "backcolour", "bold",   "italic",        "underline",
        "strikeout", "scalex",      "scaley",    "spacing",       "angle",
        "borderstyle", "outline",   "shadow",    "alignment",     "marginl",
        "marginr",   "marginv",     "encoding"};
    return fields;
}

// toDouble also reads "inf" and "nan"; neither is a number a script means.
std::optional<double> number(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whole numbers only: "2" reads as 2, while "2.0" gives nothing and leaves the choice to the
// caller.
std::optional<int> integer(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The value split into at most one part per field, the last keeping the rest of the line.
std::optional<AssBottomStyle> bottomStyle(const Fields& fields, const QString& value) {
    QStringList parts;
    qsizetype start = 0;
    // Stops one part short of the field count, so commas left over stay in the last part: three
    // fields and "a,b,c,d" give "a", "b" and "c,d".
    while (parts.size() + 1 < fields.size()) {
        const qsizetype comma = value.indexOf(QLatin1Char(','), start);
        if (comma < 0)
            break;
        parts << value.mid(start, comma - start).trimmed();
        start = comma + 1;
    }
    if (!fields.isEmpty())
        parts << value.mid(start).trimmed();
    const auto field = [&](const char* name) -> std::optional<QString> {
        const qsizetype index = fields.indexOf(QLatin1String(name));
        // A field can be missing from the order or lie beyond the values of a short line; both
        // count as not given.
        if (index < 0 || index >= parts.size())
            return std::nullopt;
        return parts.at(index);
    };
    // 1 to 3 are the bottom positions (left, centre, right) in both style versions. A missing or
    // unreadable alignment counts as 2, so the style is kept.
    const int alignment = integer(field("alignment")).value_or(2);
    if (alignment < 1 || alignment > 3)
        return std::nullopt;
    // The font size is the one value without a default: a style lacking it is dropped, since its
    // line height would be unknown.
    const std::optional<double> fontSize = number(field("fontsize"));
    if (!fontSize)
        return std::nullopt;
    // A percentage: font size 20 with ScaleY 120 gives a line of 24. Negative values become 0,
    // which keeps each member of the style at least 0.
    const double scaleY = std::max(0.0, number(field("scaley")).value_or(100.0));
    return AssBottomStyle{std::max(0.0, number(field("marginv")).value_or(0.0)),
                          std::max(0.0, *fontSize) * scaleY / 100,
                          std::max(0.0, number(field("outline")).value_or(0.0))};
}

// libass's rule for a script without a play height.
double playResYOf(const std::optional<double>& playResX, const std::optional<double>& playResY) {
    if (playResY && *playResY > 0)
        return *playResY;
    if (!playResX || *playResX <= 0)
        return 288;
    // 1280 is the exception to the 4:3 rule below, which would give 960. A width of 640 gives 480,
    // and the floor of 1 keeps the height usable as a divisor.
    if (*playResX == 1280)
        return 1024;
    return std::max(1.0, std::floor(*playResX * 3 / 4));
}

} // namespace

QString AssBottomStyle::toString() const {
    using velune::value_text::of;
    return QStringLiteral("AssBottomStyle(marginV: ") + of(marginV) + QStringLiteral(", line: ") +
           of(line) + QStringLiteral(", outline: ") + of(outline) + QLatin1Char(')');
}

size_t qHash(const AssBottomStyle& style, size_t seed) {
    return qHashMulti(seed, style.marginV, style.line, style.outline);
}

std::optional<AssScriptLayout> AssScriptLayout::parse(const QString& text) {
    enum class Section { none, info, styles, other };
    Section section = Section::none;
    bool infoSeen = false;
    bool stylesSeen = false;
    // Set whenever a styles section begins, so it is never null where a Style line is read.
    const Fields* defaultFields = nullptr;
    std::optional<Fields> fields;
    std::optional<double> playResX;
    std::optional<double> playResY;
    std::vector<AssBottomStyle> styles;

    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            // A Format line holds only for its own section; a second styles section starts again
            // from its default order.
            fields.reset();
            if (name == u"script info") {
                infoSeen = true;
                section = Section::info;
            } else if (name == u"v4+ styles" || name == u"v4 styles+" || name == u"v4 styles") {
                stylesSeen = true;
                section = Section::styles;
                defaultFields = name == u"v4 styles" ? &v4Fields() : &v4PlusFields();
            } else if (infoSeen && stylesSeen) {
                // With both sections seen, the next unrelated section ends the reading, so the
                // dialogue that usually follows is not parsed.
                break;
            } else {
                // Its body is skipped up to the next section.
                section = Section::other;
            }
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (section == Section::info) {
            // The last line for a key wins, and an unreadable one clears an earlier value.
            if (key == u"playresx")
                playResX = number(value);
            else if (key == u"playresy")
                playResY = number(value);
        } else if (section == Section::styles) {
            if (key == u"format") {
                Fields read;
                for (const QString& part : value.split(QLatin1Char(',')))
                    read << part.trimmed().toLower();
                // Applies to the Style lines after it, up to the next Format line or section.
                fields = std::move(read);
            } else if (key == u"style") {
                if (std::optional<AssBottomStyle> style =
                        bottomStyle(fields ? *fields : *defaultFields, value))
                    styles.push_back(*style);
            }
        }
    }
    if (styles.empty())
        return std::nullopt;
    return AssScriptLayout{playResYOf(playResX, playResY), std::move(styles)};
}

double AssScriptLayout::topFraction(double fontScale) const {
    double top = 0;
    for (const AssBottomStyle& style : bottomStyles)
        top = std::max(top, style.marginV + fontScale * (2 * style.line + style.outline));
    return top / playResY;
}

QString AssScriptLayout::toString() const {
    QStringList styles;
    for (const AssBottomStyle& style : bottomStyles)
        styles << style.toString();
    return QStringLiteral("AssScriptLayout(PlayResY ") + velune::value_text::of(playResY) +
           QStringLiteral(", ") + value_text::list(styles) + QLatin1Char(')');
}

size_t qHash(const AssScriptLayout& layout, size_t seed) {
    // The styles are folded in order, as the vector's equality also depends on order.
    size_t styles = 0;
    for (const AssBottomStyle& style : layout.bottomStyles)
        styles = qHashMulti(styles, style);
    return qHashMulti(seed, layout.playResY, styles);
}

} // namespace kestro
