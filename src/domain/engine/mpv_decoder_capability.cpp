/*
 * Learns which codecs libmpv can decode by reading its decoder list through the player's channel.
 * The whole list is read as JSON first; if that yields no codec, readPerIndex asks for the entries
 * one at a time. Failures on either way end as the unknown capability, which canDecode treats as
 * permission.
 */
#include "domain/engine/mpv_decoder_capability.h"

#include <nlohmann/json.hpp>

#include "domain/engine/mpv_channel.h"
#include "player/native/native_player.h"
#include "player/player.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

QCoro::Task<MpvDecoderCapability> readPerIndex(MpvChannel* channel) {
    QCoro::Task<QString> countRead = channel->readOrEmpty(QStringLiteral("decoder-list/count"));
    const QString countText = (co_await std::move(countRead)).trimmed();
    bool ok = false;
    const qint64 count = countText.toLongLong(&ok);
    // Rejects text that is no number as well as counts outside 1 to 4096, which bounds the number
    // of reads below.
    if (!ok || count < 1 || count > MpvDecoderCapability::kMaxPerIndexCount)
        co_return MpvDecoderCapability::unknown();
    MpvDecoderCapability capability;
    // The count is the reported number of decoders, while codecs is a set, so several decoders for
    // one codec leave it smaller.
    capability.count = static_cast<int>(count);
    for (qint64 i = 0; i < count; ++i) {
        QCoro::Task<QString> read =
            channel->readOrEmpty(QStringLiteral("decoder-list/%1/codec").arg(i));
        const QString codec = (co_await std::move(read)).trimmed().toLower();
        if (!codec.isEmpty())
            capability.codecs.insert(codec);
    }
    if (capability.codecs.isEmpty())
        co_return MpvDecoderCapability::unknown();
    co_return capability;
}

} // namespace

bool MpvDecoderCapability::canDecode(const std::optional<QString>& codec) const {
    // A missing codec name, like a blank one below, is no reason to refuse. With a known
    // capability, " H264 " is looked up as "h264".
    if (isUnknown() || !codec)
        return true;
    const QString normalised = codec->trimmed().toLower();
    return normalised.isEmpty() || codecs.contains(normalised);
}

QString MpvDecoderCapability::toString() const {
    if (isUnknown())
        return QStringLiteral("MpvDecoderCapability(unknown)");
    return QStringLiteral("MpvDecoderCapability(count: %1, codecs: %2)")
        .arg(count)
        .arg(codecs.size());
}

std::optional<MpvDecoderCapability> parseMpvDecoderList(const QString& json) {
    if (json.trimmed().isEmpty())
        return std::nullopt;
    // With exceptions switched off, bad JSON gives a discarded value, which the next test catches.
    const Json document = Json::parse(json.toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    MpvDecoderCapability capability;
    for (const Json& element : document) {
        if (!element.is_object())
            continue;
        const auto codec = element.find("codec");
        if (codec == element.end() || !codec->is_string())
            continue;
        const QString name = QString::fromStdString(codec->get<std::string>()).trimmed().toLower();
        if (!name.isEmpty())
            capability.codecs.insert(name);
    }
    if (capability.codecs.isEmpty())
        return std::nullopt;
    // Skipped elements count too: two "h264" objects and one without a codec give count 3 and one
    // name.
    capability.count = static_cast<int>(document.size());
    return capability;
}

QCoro::Task<MpvDecoderCapability> readMpvDecoderCapabilityFrom(MpvChannel* channel) {
    try {
        QCoro::Task<QString> whole = channel->readOrEmpty(QStringLiteral("decoder-list"));
        const QString json = co_await std::move(whole);
        // A list that parses but names no codec also comes back empty, and so leads to the
        // per-index read.
        if (std::optional<MpvDecoderCapability> parsed = parseMpvDecoderList(json))
            co_return std::move(*parsed);
        MpvDecoderCapability capability = co_await readPerIndex(channel);
        co_return capability;
    } catch (...) {
        co_return MpvDecoderCapability::unknown();
    }
}

QCoro::Task<MpvDecoderCapability> readMpvDecoderCapability(velune::Player* player) {
    // Tested here because MpvChannel::of throws for a player that is not native.
    if (!player || !dynamic_cast<velune::NativePlayer*>(&player->platform()))
        co_return MpvDecoderCapability::unknown();
    MpvChannel* channel = nullptr;
    try {
        const SharedFuture<MpvChannel*> opened = MpvChannel::of(*player);
        channel = co_await opened;
    } catch (...) {
        co_return MpvDecoderCapability::unknown();
    }
    MpvDecoderCapability capability = co_await readMpvDecoderCapabilityFrom(channel);
    co_return capability;
}

} // namespace kestro
