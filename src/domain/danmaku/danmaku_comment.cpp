/*
 * Builds comments from a server's comma-separated fields and gives them text, JSON and hash forms.
 * Each field is cut out as a view, tried with a quick decimal reader and handed to Qt when that
 * declines. Bad numbers don't fail the comment: an unreadable time becomes 0, and an unreadable or
 * absent mode or colour keeps its default.
 */
#include "domain/danmaku/danmaku_comment.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

int modeCode(DanmakuMode mode) {
    switch (mode) {
    case DanmakuMode::bottom:
        return 4;
    case DanmakuMode::top:
        return 5;
    case DanmakuMode::scroll:
        break;
    }
    return 1;
}

QString toString(DanmakuMode mode) {
    switch (mode) {
    case DanmakuMode::bottom:
        return QStringLiteral("DanmakuMode.bottom");
    case DanmakuMode::top:
        return QStringLiteral("DanmakuMode.top");
    case DanmakuMode::scroll:
        break;
    }
    return QStringLiteral("DanmakuMode.scroll");
}

// Every code but 4 and 5 scrolls, while `mode` keeps the received number. A comment with mode 6
// therefore displays as scroll, for which modeCode gives 1, not 6.
DanmakuMode DanmakuComment::displayMode() const {
    if (mode == 5)
        return DanmakuMode::top;
    if (mode == 4)
        return DanmakuMode::bottom;
    return DanmakuMode::scroll;
}

namespace {

// A plain decimal ("-12.5", "7"; a fraction only where `fraction`) read straight away, as Qt
// reads it but without its locale's work; none for any other text, which Qt then reads.
template <typename Number>
std::optional<Number> plainDanmakuNumber(QStringView text, bool fraction) {
    // std::from_chars needs char, so the UTF-16 text is copied here; a text over 32 characters is
    // left to Qt.
    std::array<char, 32> narrow{};
    if (text.isEmpty() || text.size() > qsizetype(narrow.size()))
        return std::nullopt;
    // Only a minus is accepted as a sign: "+5" has no digit at this position and goes to Qt.
    qsizetype i = text.front() == u'-' ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == digitsFrom)
        return std::nullopt;
    // Digits are required on both sides of the point, so ".5" and "5." are declined. Without
    // `fraction`, "12.5" stops at the point and fails the length check below.
    if (fraction && i < text.size() && text[i] == u'.') {
        const qsizetype fractionFrom = ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == fractionFrom)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // Only ASCII digits, a minus and a point can have got this far, so narrowing loses nothing.
    for (qsizetype c = 0; c < text.size(); ++c)
        narrow[size_t(c)] = char(text[c].unicode());
    Number value{};
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + text.size(), value);
    // Overflow ends here: "99999999999" is all digits but out of range for an int.
    if (error != std::errc() || end != narrow.data() + text.size())
        return std::nullopt;
    return value;
}

double danmakuTimeOf(QStringView text) {
    if (const std::optional<double> plain = plainDanmakuNumber<double>(text, true))
        return *plain;
    bool ok = false;
    const double time = text.toDouble(&ok);
    // Qt also reads "inf" and "nan" as numbers; they become 0, since a NaN time would break the
    // ordering of a sorted list.
    return ok && std::isfinite(time) ? time : 0.0;
}

std::optional<int> danmakuCodeOf(QStringView text) {
    if (const std::optional<int> plain = plainDanmakuNumber<int>(text, false))
        return plain;
    bool ok = false;
    const int code = text.toInt(&ok);
    // A text that Qt refuses as well, such as "25.0", gives none, and the caller keeps its
    // default.
    return ok ? std::optional(code) : std::nullopt;
}

} // namespace

DanmakuComment DanmakuComment::fromDandanPlay(QStringView p, QString m, QString serverId) {
    // The fields are read in place: a comment answer has tens of thousands of them.
    const auto field = [&p](qsizetype index) {
        // Steps past `index` commas. For field 1 of "12.5,5,255" the first comma is at 4, so
        // `from` becomes 5; the next comma at 6 ends the view "5".
        qsizetype from = 0;
        for (; index > 0; --index) {
            from = p.indexOf(QLatin1Char(','), from);
            if (from < 0)
                return std::optional<QStringView>();
            ++from;
        }
        // The last field has no comma after it and runs to the end. A trailing comma yields an
        // empty view rather than none, which the number readers turn into the same default.
        const qsizetype to = p.indexOf(QLatin1Char(','), from);
        return std::optional(p.sliced(from, (to < 0 ? p.size() : to) - from));
    };
    DanmakuComment comment;
    comment.content = std::move(m);
    comment.serverId = std::move(serverId);
    // Field 0 exists even for an empty `p`, because no comma has to be found for it, so the
    // dereference holds and the time is then 0.
    comment.time = danmakuTimeOf(*field(0));
    if (const std::optional<QStringView> mode = field(1))
        comment.mode = danmakuCodeOf(*mode).value_or(comment.mode);
    if (const std::optional<QStringView> color = field(2))
        comment.color = danmakuCodeOf(*color).value_or(comment.color);
    return comment;
}

QString DanmakuComment::toString() const {
    return recordText("DanmakuComment",
                      {QStringLiteral("time: ") + text(time), QStringLiteral("mode: ") + text(mode),
                       QStringLiteral("color: ") + text(color),
                       QStringLiteral("content: ") + text(content),
                       QStringLiteral("serverId: ") + text(serverId)});
}

nlohmann::ordered_json DanmakuComment::toJson() const {
    // The ordered JSON type writes the keys in the order they are inserted here.
    Json j = Json::object();
    j["time"] = json(time);
    j["mode"] = json(mode);
    j["color"] = json(color);
    j["content"] = json(content);
    j["serverId"] = json(serverId);
    return j;
}

size_t qHash(const DanmakuComment& comment, size_t seed) {
    // The server id is hashed too, so the same comment from two servers normally gets different
    // hashes.
    return ValueHash("DanmakuComment", seed)
        .add(comment.time)
        .add(comment.mode)
        .add(comment.color)
        .add(comment.content)
        .add(comment.serverId)
        .value();
}

} // namespace kestro
