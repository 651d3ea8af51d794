/*
 * Builds the messages for video that cannot be decoded. The verdict's codec name is normalised and
 * looked up, a high bit depth is added, and the resulting format text goes into a translated
 * sentence. An empty format text selects the sentence without a codec, so the callers need no
 * check of their own.
 */
#include "presentation/widgets/playback/video_texts.h"

#include <QHash>

namespace kestro {

QString videoCodecDisplayName(const QString& codec) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("rv10"), QStringLiteral("RealVideo 1.0")},
        {QStringLiteral("rv20"), QStringLiteral("RealVideo 2.0")},
        {QStringLiteral("rv30"), QStringLiteral("RealVideo 3.0")},
        {QStringLiteral("rv40"), QStringLiteral("RealVideo 4.0")},
        {QStringLiteral("rv60"), QStringLiteral("RealVideo 6.0")},
        {QStringLiteral("h264"), QStringLiteral("H.264 / AVC")},
        {QStringLiteral("hevc"), QStringLiteral("H.265 / HEVC")},
        {QStringLiteral("vvc"), QStringLiteral("H.266 / VVC")},
        {QStringLiteral("evc"), QStringLiteral("MPEG-5 EVC")},
        {QStringLiteral("av1"), QStringLiteral("AV1")},
        {QStringLiteral("vp8"), QStringLiteral("VP8")},
        {QStringLiteral("vp9"), QStringLiteral("VP9")},
        {QStringLiteral("mpeg1video"), QStringLiteral("MPEG-1")},
        {QStringLiteral("mpeg2video"), QStringLiteral("MPEG-2")},
        {QStringLiteral("mpeg4"), QStringLiteral("MPEG-4 Part 2")},
        {QStringLiteral("theora"), QStringLiteral("Theora")},
        {QStringLiteral("vc1"), QStringLiteral("VC-1")},
        {QStringLiteral("wmv3"), QStringLiteral("Windows Media Video 9")},
        {QStringLiteral("prores"), QStringLiteral("Apple ProRes")},
    };
    const QString key = codec.trimmed().toLower();
    // The key is also the fallback: " HEVC " becomes "H.265 / HEVC", while an unlisted "FooCodec"
    // comes back as "foocodec".
    return names.value(key, key);
}

QString videoUndecodableFormat(const VideoUndecodable& verdict) {
    // Tested after trimming, as the lookup trims too; a name of spaces alone would otherwise give
    // an empty format with a depth attached.
    if (verdict.codec.trimmed().isEmpty())
        return QString();
    const QString name = videoCodecDisplayName(verdict.codec);
    // An absent depth or one of 8 bits or fewer is left out, so the text is then the bare codec
    // name.
    if (verdict.bitDepth && *verdict.bitDepth >= 9)
        return qtTrId("player.videoUndecodable.codecWithDepth").arg(name).arg(*verdict.bitDepth);
    return name;
}

QString videoUndecodableSilentText(const std::optional<VideoUndecodable>& verdict) {
    // A missing verdict and one with a blank codec both end as an empty format and share the
    // general message.
    const QString format = verdict ? videoUndecodableFormat(*verdict) : QString();
    return format.isEmpty() ? qtTrId("player.undecodableNoSound")
                            : qtTrId("player.undecodableNoSoundCodec").arg(format);
}

QString videoUndecodableText(const VideoUndecodable& verdict) {
    const QString format = videoUndecodableFormat(verdict);
    // The flag picks between the mid-stream and at-start sentences, each with a variant for a
    // known format.
    if (verdict.midStream)
        return format.isEmpty() ? qtTrId("player.videoUndecodable.midStream")
                                : qtTrId("player.videoUndecodable.midStreamWithCodec").arg(format);
    return format.isEmpty() ? qtTrId("player.videoUndecodable.atStart")
                            : qtTrId("player.videoUndecodable.atStartWithCodec").arg(format);
}

} // namespace kestro
