#include "domain/danmaku/danmaku_comment.h"

#include <QStringList>
#include <cmath>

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

DanmakuComment DanmakuComment::fromDandanPlay(const QString& p, const QString& m,
                                              const QString& serverId) {
    const QStringList parts = p.split(QLatin1Char(','));
    DanmakuComment comment;
    comment.content = m;
    comment.serverId = serverId;
    bool ok = false;
    const double time = parts.value(0).toDouble(&ok);
    comment.time = ok && std::isfinite(time) ? time : 0.0;
    if (parts.size() > 1) {
        const int mode = parts[1].toInt(&ok);
        if (ok)
            comment.mode = mode;
    }
    if (parts.size() > 2) {
        const int color = parts[2].toInt(&ok);
        if (ok)
            comment.color = color;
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
