#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

namespace kestro {
class MpvChannel;
namespace velune {
class Player;
}

// Which codecs libmpv's decoders cover. The unknown capability (no names, count -1) answers
// that every codec can be decoded, so nothing is refused for want of knowledge.
struct MpvDecoderCapability {
    // Upper bound of the per-index read.
    static constexpr int kMaxPerIndexCount = 4096;

    QSet<QString> codecs; // lower-case, trimmed
    int count = -1;       // decoders reported; -1 unknown

    static MpvDecoderCapability unknown() { return {}; }
    bool isUnknown() const { return codecs.isEmpty() && count == -1; }

    // False only when the capability is known and lacks the trimmed, lower-cased codec.
    bool canDecode(const std::optional<QString>& codec) const;

    // "MpvDecoderCapability(unknown)" or "MpvDecoderCapability(count: 180, codecs: 150)".
    QString toString() const;
    bool operator==(const MpvDecoderCapability&) const = default;
};

// The capability of a "decoder-list" JSON text; nothing when it is blank, not JSON, not a list,
// or names no codec.
std::optional<MpvDecoderCapability> parseMpvDecoderList(const QString& json);

// The capability through the player's engine channel: the whole "decoder-list" when it parses,
// else per index. Never fails: the unknown capability instead, and for a player that is not the
// libmpv one.
QCoro::Task<MpvDecoderCapability> readMpvDecoderCapability(velune::Player* player);
QCoro::Task<MpvDecoderCapability> readMpvDecoderCapabilityFrom(MpvChannel* channel);

} // namespace kestro
