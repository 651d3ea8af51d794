/*
 * Asks the engine for six mpv properties after an open and turns their texts into the decoder,
 * codec, bit depth and audio output in use. readPlaybackOpenEngineFacts awaits the texts and hands
 * them to parsePlaybackOpenFacts, which trims three of them and derives the depth from the other
 * properties together with the codec. The depth comes from a pixel format's name where that tells
 * it, else from the codec profile. What cannot be told stays empty, and withVideo can fill codec
 * and depth from another source.
 */
#include "domain/player/playback_open_facts.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <exception>

namespace kestro {

namespace {

// These names are both requested and looked up in the answer, so the two uses have to stay
// identical.
const QString kHwdec = QStringLiteral("hwdec-current");
const QString kCodec = QStringLiteral("current-tracks/video/codec");
const QString kProfile = QStringLiteral("current-tracks/video/codec-profile");
const QString kHwPixelFormat = QStringLiteral("video-params/hw-pixelformat");
const QString kPixelFormat = QStringLiteral("video-params/pixelformat");
const QString kAo = QStringLiteral("current-ao");

QString orNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

// Blank text becomes none rather than an empty value, which leaves the codec open for withVideo to
// fill.
std::optional<QString> trimmedValue(const MpvPropertyTexts& texts, const QString& key) {
    const QString value = texts.value(key).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Names whose digits, if they have some, mostly do not tell the depth: the 12 in nv12 or the 420
// in yuv420p. They are looked up before the patterns run. Entries must be lower case, as the
// lookup lowers the name first.
const QSet<QString>& eightBitFormats() {
    static const QSet<QString> formats{
        QStringLiteral("nv12"),     QStringLiteral("nv21"),     QStringLiteral("nv16"),
        QStringLiteral("nv24"),     QStringLiteral("nv42"),     QStringLiteral("yuyv422"),
        QStringLiteral("uyvy422"),  QStringLiteral("yvyu422"),  QStringLiteral("yuv410p"),
        QStringLiteral("yuv411p"),  QStringLiteral("yuv420p"),  QStringLiteral("yuv422p"),
        QStringLiteral("yuv440p"),  QStringLiteral("yuv444p"),  QStringLiteral("yuvj411p"),
        QStringLiteral("yuvj420p"), QStringLiteral("yuvj422p"), QStringLiteral("yuvj440p"),
        QStringLiteral("yuvj444p"), QStringLiteral("yuva420p"), QStringLiteral("yuva422p"),
        QStringLiteral("yuva444p"), QStringLiteral("gbrp"),     QStringLiteral("gbrap"),
        QStringLiteral("rgb24"),    QStringLiteral("bgr24"),    QStringLiteral("rgba"),
        QStringLiteral("bgra"),     QStringLiteral("argb"),     QStringLiteral("abgr"),
        QStringLiteral("rgb0"),     QStringLiteral("bgr0"),     QStringLiteral("0rgb"),
        QStringLiteral("0bgr"),     QStringLiteral("gray"),     QStringLiteral("gray8"),
        QStringLiteral("y8"),       QStringLiteral("pal8")};
    return formats;
}

} // namespace

// Values already present win. Facts with codec hevc and no depth, given 10 and h264, come back as
// hevc with 10. The object itself is unchanged, and a given codec is stored untrimmed.
PlaybackOpenEngineFacts PlaybackOpenEngineFacts::withVideo(
    std::optional<int> givenBits, const std::optional<QString>& givenCodec) const {
    PlaybackOpenEngineFacts filled = *this;
    if (!filled.codec && givenCodec && !givenCodec->trimmed().isEmpty())
        filled.codec = givenCodec;
    if (!filled.bits)
        filled.bits = givenBits;
    return filled;
}

QString PlaybackOpenEngineFacts::toString() const {
    return QStringLiteral("PlaybackOpenEngineFacts(hwdec=") + orNull(hwdec) +
           QStringLiteral(" codec=") + orNull(codec) + QStringLiteral(" bits=") +
           (bits ? QString::number(*bits) : QStringLiteral("null")) + QStringLiteral(" ao=") +
           orNull(ao) + u')';
}

// The presence flags go in beside the values because a missing depth and a depth of 0 both
// contribute 0, yet compare unequal.
size_t qHash(const PlaybackOpenEngineFacts& facts, size_t seed) {
    return qHashMulti(seed, facts.hwdec.value_or(QString()), facts.hwdec.has_value(),
                      facts.codec.value_or(QString()), facts.codec.has_value(),
                      facts.bits.value_or(0), facts.bits.has_value(), facts.ao.value_or(QString()),
                      facts.ao.has_value());
}

QStringList playbackOpenFactKeys() {
    return {kHwdec, kCodec, kProfile, kHwPixelFormat, kPixelFormat, kAo};
}

// The reader is taken by value, so the coroutine's own copy, with its captures, lives on while the
// read is suspended.
QCoro::Task<PlaybackOpenEngineFacts> readPlaybackOpenEngineFacts(EnginePropertyRead read) {
    try {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading = read(playbackOpenFactKeys());
        const std::optional<MpvPropertyTexts> texts = co_await std::move(reading);
        co_return parsePlaybackOpenFacts(texts);
    } catch (const std::exception&) {
        co_return PlaybackOpenEngineFacts{};
    }
}

PlaybackOpenEngineFacts parsePlaybackOpenFacts(const std::optional<MpvPropertyTexts>& texts) {
    if (!texts)
        return {};
    PlaybackOpenEngineFacts facts;
    facts.hwdec = trimmedValue(*texts, kHwdec);
    facts.codec = trimmedValue(*texts, kCodec);
    facts.ao = trimmedValue(*texts, kAo);
    // The raw texts will do here, since the depth functions trim and lower-case their input
    // themselves.
    facts.bits = bitDepthOf(texts->value(kCodec), texts->value(kProfile),
                            texts->value(kHwPixelFormat), texts->value(kPixelFormat));
    return facts;
}

// An unrecognised name counts as no answer and falls through to the next source. With a blank
// hardware format, yuv420p10le gives 10; if the pixel format is vaapi, which matches nothing, hevc
// with profile Main 10 still gives 10.
std::optional<int> bitDepthOf(const QString& codec, const QString& profile,
                              const QString& hardwarePixelFormat, const QString& pixelFormat) {
    if (const std::optional<int> hardware = bitDepthOfPixelFormat(hardwarePixelFormat))
        return hardware;
    if (const std::optional<int> software = bitDepthOfPixelFormat(pixelFormat))
        return software;
    return bitDepthOfProfile(codec, profile);
}

std::optional<int> bitDepthOfPixelFormat(const QString& format) {
    const QString name = format.trimmed().toLower();
    if (name.isEmpty())
        return std::nullopt;
    if (eightBitFormats().contains(name))
        return 8;
    // Compiled once, on first use. The first takes p010le as p, 0, 10 and y210 as y, 2, 10; the
    // second reads 10 from yuv420p10le and 12 from gbrap12; the third reads 14 from y14. The first
    // group has to remain the depth, as the loop reads captured(1).
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("^[pyx][0-4]?(1[026])(le|be)?$")),
        QRegularExpression(QStringLiteral("^(?:yuva?j?\\d{3}|gbra?)p(\\d{1,2})(le|be)?$")),
        QRegularExpression(QStringLiteral("^(?:gray|y)(\\d{1,2})(le|be)?$"))};
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const int depth = match.captured(1).toInt();
        if (depth >= 8 && depth <= 16)
            return depth;
        // The first pattern that matches settles it: gray32 yields 32, which is out of range, so
        // the answer is none and the caller moves on to its next source.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> bitDepthOfProfile(const QString& codec, const QString& profile) {
    const QString name = codec.trimmed().toLower();
    const QString kind = profile.trimmed().toLower();
    if (kind.isEmpty())
        return std::nullopt;
    // Compares the whole profile, so "main 10" does not pass as "main". The listed names must be
    // lower case, like kind.
    const auto among = [&kind](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&kind](const char* n) { return kind == QLatin1String(n); });
    };
    // Profile names are read per codec: "high" means 8 bits for h264 but is unknown for hevc,
    // which gives none.
    if (name == u"hevc" || name == u"h265") {
        if (among({"main", "main still picture"}))
            return 8;
        if (among({"main 10", "main 10 intra"}))
            return 10;
        if (among({"main 12"}))
            return 12;
    } else if (name == u"h264") {
        if (among({"baseline", "constrained baseline", "main", "extended", "high",
                   "constrained high", "progressive high"}))
            return 8;
        if (among({"high 10", "high 10 intra", "progressive high 10"}))
            return 10;
    }
    return std::nullopt;
}

bool loadHasRealVideo(const EngineLoadReport& report) {
    return anyRealVideo(report.videoTracks);
}

} // namespace kestro
