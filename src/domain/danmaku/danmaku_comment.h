#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>

namespace kestro {

// Where a comment is drawn. Each value is selected by the mode code it carries.
enum class DanmakuMode {
    scroll, // 1
    bottom, // 4
    top,    // 5
};

// The mode code that selects the mode: 1, 4 or 5.
int modeCode(DanmakuMode mode);
// "DanmakuMode.scroll", "DanmakuMode.bottom", "DanmakuMode.top".
QString toString(DanmakuMode mode);

// One bullet comment.
struct DanmakuComment {
    // Seconds from the start of the media.
    double time = 0;
    // The server's mode code (1 scrolling, 4 bottom, 5 top; other codes occur).
    int mode = 1;
    // 0xRRGGBB; white when the server gives none.
    int color = 0xFFFFFF;
    QString content;
    // The comment server it came from, or "synthetic".
    QString serverId;

    // 5 is top, 4 bottom, every other code scrolls.
    DanmakuMode displayMode() const;

    // From the server's attribute text "time,mode,color,..." and the comment text. A time that
    // is not a finite number reads as 0, since NaN would break ordering and infinity has no
    // JSON form for the cache.
    static DanmakuComment fromDandanPlay(QStringView p, QString m, QString serverId);

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const DanmakuComment&) const = default;
};
size_t qHash(const DanmakuComment& comment, size_t seed = 0);

} // namespace kestro
