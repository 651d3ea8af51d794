/*
 * Turns thumbnail jobs, results and worker configurations into JSON maps and back, and frames
 * those maps for a byte stream. On the way out toMap() builds the map and encodeThumbnailFrame()
 * puts a length before it; on the way in ThumbnailFrameReader gathers bytes until a frame is
 * whole, and fromMap() reads the fields. The small readers at the top give none, false or an empty
 * list for a missing or wrongly typed field, so each fromMap() decides what is required and what
 * has a default.
 */
#include "domain/thumbnail/engine/thumbnail_messages.h"

#include <QtEndian>

namespace kestro {

using Json = ThumbnailMessage;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// An element that is not a string is kept as its JSON text: 5 becomes "5" and null becomes "null".
QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

QStringList textListOf(const Json& map, const char* key) {
    QStringList list;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_array())
        return list;
    for (const Json& element : *it)
        list.append(textOf(element));
    return list;
}

Json listJson(const QStringList& list) {
    Json array = Json::array();
    for (const QString& item : list)
        array.push_back(utf8(item));
    return array;
}

// An absent value is written as JSON null, so the key is still there; the typed readers turn null
// back into none.
template <typename T> Json orNull(const std::optional<T>& value) {
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return utf8(*value);
    else
        return *value;
}

// Only numbers written as integers count: 3 is read, 3.0 gives none.
std::optional<std::int64_t> integerOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

// Integers are accepted too, so a position sent as 12 reads as 12.0.
std::optional<double> realOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QString> stringOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Only a JSON true sets the flag; 1 and "true" read as false.
bool flagOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

std::optional<int> intOf(const Json& map, const char* key) {
    const std::optional<std::int64_t> value = integerOf(map, key);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

} // namespace

Json MpvThumbnailJob::toMap() const {
    return Json{{"url", utf8(url)},         {"output", utf8(output)},
                {"headers", listJson(headers)}, {"stream_lavf", orNull(streamLavf)},
                {"demuxer_lavf", orNull(demuxerLavf)},
                {"position", orNull(position)}, {"still", still}};
}

// Throws where a job can't be carried out without the field, that is url and output. Only their
// presence as strings is tested, so an empty one passes. The rest fall back to none, an empty list
// or false.
MpvThumbnailJob MpvThumbnailJob::fromMap(const Json& map) {
    if (!map.is_object())
        throw ThumbnailMessageError("job is not a map");
    MpvThumbnailJob job;
    const std::optional<QString> url = stringOf(map, "url");
    const std::optional<QString> output = stringOf(map, "output");
    if (!url || !output)
        throw ThumbnailMessageError("job lacks its url or output");
    job.url = *url;
    job.output = *output;
    job.headers = textListOf(map, "headers");
    job.streamLavf = stringOf(map, "stream_lavf");
    job.demuxerLavf = stringOf(map, "demuxer_lavf");
    job.position = realOf(map, "position");
    job.still = flagOf(map, "still");
    return job;
}

// The braces fill GrabRequest by position, so this order must follow its members. The output path
// is not part of the request.
GrabRequest MpvThumbnailJob::toRequest() const {
    return GrabRequest{url, headers, streamLavf, demuxerLavf, position, still ? 1080 : 360};
}

MpvThumbnailJobResult MpvThumbnailJobResult::statusOnly(GrabStatus status) {
    return MpvThumbnailJobResult{.grab = GrabResult::statusOnly(status)};
}

// The keys must match those fromMap() reads. The grab's fields lie flat beside the job's own, and
// the raw frame is left out, so a result read back has no frame.
Json MpvThumbnailJobResult::toMap() const {
    return Json{{"status", utf8(toWire(grab.status))},
                {"codec", orNull(grab.codec)},
                {"width", orNull(grab.width)},
                {"height", orNull(grab.height)},
                {"duration", orNull(grab.duration)},
                {"capturedAt", orNull(grab.capturedAt)},
                {"loadMs", grab.loadMs},
                {"captureMs", grab.captureMs},
                {"endFileError", orNull(grab.endFileError)},
                {"engineStuck", grab.engineStuck},
                {"log", listJson(grab.log)},
                {"written", written},
                {"handleSerial", handleSerial},
                {"encodeMs", encodeMs},
                {"failedOptions", listJson(failedOptions)}};
}

// Unlike the job and the configuration, a bad result does not throw: a value that is not a map
// gives a default result.
MpvThumbnailJobResult MpvThumbnailJobResult::fromMap(const Json& map) {
    MpvThumbnailJobResult result;
    if (!map.is_object())
        return result;
    GrabResult& grab = result.grab;
    // A missing status matches no name and so reads as loadFailed.
    grab.status = parseGrabStatus(stringOf(map, "status").value_or(QString()));
    grab.codec = stringOf(map, "codec");
    grab.width = intOf(map, "width");
    grab.height = intOf(map, "height");
    grab.duration = realOf(map, "duration");
    grab.capturedAt = realOf(map, "capturedAt");
    grab.loadMs = integerOf(map, "loadMs").value_or(0);
    grab.captureMs = integerOf(map, "captureMs").value_or(0);
    grab.endFileError = intOf(map, "endFileError");
    grab.engineStuck = flagOf(map, "engineStuck");
    grab.log = textListOf(map, "log");
    result.written = flagOf(map, "written");
    result.handleSerial = integerOf(map, "handleSerial").value_or(0);
    result.encodeMs = integerOf(map, "encodeMs").value_or(0);
    result.failedOptions = textListOf(map, "failedOptions");
    return result;
}

Json statusOnlyResultMap(GrabStatus status) {
    return MpvThumbnailJobResult::statusOnly(status).toMap();
}

// The deadlines travel as a bare list of milliseconds in the order load, capture, seekSettle,
// stop; the defaults give [15000, 20000, 5000, 5000]. fromMap() relies on that order.
Json MpvWorkerConfig::toMap() const {
    return Json{{"libraryPath", utf8(libraryPath)},
                {"decoderThreads", decoderThreads},
                {"jobsPerEngine", jobsPerEngine},
                {"deadlines",
                 Json::array({deadlines.load.count(), deadlines.capture.count(),
                              deadlines.seekSettle.count(), deadlines.stop.count()})},
                {"markerPath", orNull(markerPath)},
                {"markerHead", utf8(markerHead)}};
}

MpvWorkerConfig MpvWorkerConfig::fromMap(const Json& map) {
    if (!map.is_object())
        throw ThumbnailMessageError("worker configuration is not a map");
    MpvWorkerConfig config;
    config.libraryPath = stringOf(map, "libraryPath").value_or(QString());
    // A missing number keeps the default the fresh config already holds.
    config.decoderThreads = intOf(map, "decoderThreads").value_or(config.decoderThreads);
    config.jobsPerEngine = intOf(map, "jobsPerEngine").value_or(config.jobsPerEngine);
    // The list is taken whole or not at all: with any length but four the default deadlines stay.
    if (const auto d = map.find("deadlines"); d != map.end() && d->is_array() && d->size() == 4) {
        using std::chrono::milliseconds;
        config.deadlines = GrabDeadlines{milliseconds((*d)[0].get<std::int64_t>()),
                                         milliseconds((*d)[1].get<std::int64_t>()),
                                         milliseconds((*d)[2].get<std::int64_t>()),
                                         milliseconds((*d)[3].get<std::int64_t>())};
    }
    config.markerPath = stringOf(map, "markerPath");
    config.markerHead = stringOf(map, "markerHead").value_or(QString());
    return config;
}

// The process id is the last line: head "abc" and pid 42 give "abc", a newline and "42".
QString thumbnailMarkerContent(const QString& head, std::int64_t pid) {
    return head + QLatin1Char('\n') + QString::number(pid);
}

QByteArray encodeThumbnailFrame(const Json& message) {
    // Compact output with UTF-8 left as it is; malformed bytes are replaced, where the default
    // handler would throw.
    const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    QByteArray frame(4, '\0');
    // The length counts the body's bytes, not its characters, and leaves out these four: an empty
    // map "{}" is sent as 00 00 00 02 7B 7D.
    qToBigEndian(static_cast<quint32>(body.size()), frame.data());
    frame.append(body.data(), static_cast<qsizetype>(body.size()));
    return frame;
}

// Chunks may split a frame anywhere, even inside its length, or hold several frames.
void ThumbnailFrameReader::append(const QByteArray& bytes) {
    buffer_.append(bytes);
}

// Gives one message a call, so after an append it should be called until it returns none. Until a
// frame is whole the buffer stays as it is.
std::optional<Json> ThumbnailFrameReader::next() {
    if (buffer_.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // Tested before waiting for the body, so an oversized length fails at once and does not make
    // the buffer grow towards it. Nothing is removed, so the next call throws again.
    if (length > kMaxThumbnailFrameBytes)
        throw ThumbnailMessageError("thumbnail worker frame too long");
    if (buffer_.size() < 4 + static_cast<qsizetype>(length))
        return std::nullopt;
    const QByteArray body = buffer_.mid(4, length);
    // The frame leaves the buffer before it is parsed, so after a body that is not JSON the next
    // call starts at the following frame.
    buffer_.remove(0, 4 + length);
    // With exceptions turned off a syntax error comes back as a discarded value, which becomes
    // this module's own error below.
    Json message = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (message.is_discarded())
        throw ThumbnailMessageError("thumbnail worker frame is not JSON");
    return message;
}

} // namespace kestro
