#include "domain/danmaku/danmaku_comment.h"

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

DanmakuMode DanmakuComment::displayMode() const {
    if (mode == 5)
        return DanmakuMode::top;
    if (mode == 4)
        return DanmakuMode::bottom;
    return DanmakuMode::scroll;
}

DanmakuComment DanmakuComment::fromDandanPlay(QStringView p, QString m, QString serverId) {
    // The fields are read in place: a comment answer has tens of thousands of them.
    const auto field = [&p](qsizetype index) {
        qsizetype from = 0;
        for (; index > 0; --index) {
            from = p.indexOf(QLatin1Char(','), from);
            if (from < 0)
                return std::optional<QStringView>();
            ++from;
        }
        const qsizetype to = p.indexOf(QLatin1Char(','), from);
        return std::optional(p.sliced(from, (to < 0 ? p.size() : to) - from));
    };
    DanmakuComment comment;
    comment.content = std::move(m);
    comment.serverId = std::move(serverId);
    bool ok = false;
    const double time = field(0)->toDouble(&ok);
    comment.time = ok && std::isfinite(time) ? time : 0.0;
    if (const std::optional<QStringView> mode = field(1)) {
        const int code = mode->toInt(&ok);
        if (ok)
            comment.mode = code;
    }
    if (const std::optional<QStringView> color = field(2)) {
        const int value = color->toInt(&ok);
        if (ok)
            comment.color = value;
    }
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
    Json j = Json::object();
    j["time"] = json(time);
    j["mode"] = json(mode);
    j["color"] = json(color);
    j["content"] = json(content);
    j["serverId"] = json(serverId);
    return j;
}

size_t qHash(const DanmakuComment& comment, size_t seed) {
    return ValueHash("DanmakuComment", seed)
        .add(comment.time)
        .add(comment.mode)
        .add(comment.color)
        .add(comment.content)
        .add(comment.serverId)
        .value();
}

} // namespace kestro
