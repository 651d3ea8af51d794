#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace kestro {
class MpvChannel;
namespace velune {
class Player;
}

// One entry of libmpv's "track-list" property.
struct MpvTrackEntry {
    qint64 id = 0;
    QString type; // "video", "audio" or "sub"
    std::optional<qint64> srcId;
    std::optional<qint64> ffIndex;
    bool external = false;
    std::optional<QString> externalFilename;
    std::optional<QString> codec;
    std::optional<QString> lang;
    std::optional<QString> title;
    bool isDefault = false;
    bool forced = false;
    bool selected = false;

    // "MpvTrackEntry(sub#3 src=2 ff=4 codec=subrip lang=eng ext=false sel=true)".
    QString toString() const;
    bool operator==(const MpvTrackEntry&) const = default;
};

size_t qHash(const MpvTrackEntry& entry, size_t seed = 0);

// The entries of a "track-list" JSON text; the empty list when it is blank, not JSON or not a
// list. Elements without an integral id or a text type are skipped.
std::vector<MpvTrackEntry> parseMpvTrackList(const QString& json);
// The same, with nothing where parseMpvTrackList gives the empty list for unusable text.
std::optional<std::vector<MpvTrackEntry>> tryParseMpvTrackList(const QString& json);

// The playing file's tracks through the player's engine channel: the whole "track-list" when
// it parses, else field by field per index. Never fails: the empty list instead, and for a
// player that is not the libmpv one.
QCoro::Task<std::vector<MpvTrackEntry>> readMpvTrackList(velune::Player* player);
QCoro::Task<std::vector<MpvTrackEntry>> readMpvTrackListFrom(MpvChannel* channel);

// Codec tests on subtitle codec names as libmpv and containers give them.
bool isBitmapSubtitleCodec(const std::optional<QString>& codec);
bool isPgsSubtitleCodec(const std::optional<QString>& codec);
// Whether two codec names can describe the same subtitle stream (an absent one always can).
bool codecsCompatible(const std::optional<QString>& a, const std::optional<QString>& b);

// Both codes name the same language (canonicalLanguageCode of a exists and equals b's).
bool isSameLanguageCode(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace kestro
