/*
 * Collects diagnostics from several sources into redacted in-memory members, trims the logs to a
 * size cap, adds a manifest and packs it all as a ZIP. Gathering runs as a coroutine that awaits
 * one source after another; the sources that may fail have their own try block, so a failure costs
 * that part and leaves a warning in the log. File reading, redaction of files and compression go
 * to the bundle's pool. The order matters: trimming needs all the sizes, and the manifest needs
 * the members that survived it.
 */
#include "domain/diagnostics/diagnostics_bundle.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "core/startup/build_number.h"
#include "domain/diagnostics/engine_environment.h"
#include "domain/diagnostics/mpv_log_sessions.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using BundleJson = nlohmann::ordered_json;

const QString kBundleTag = QStringLiteral("Diagnostics");

void warnBundle(const QString& message) {
    fileLog().warning(kBundleTag, message);
}

// Call it only inside a catch block, where current_exception holds the exception being handled.
QString bundleError() {
    return describeException(std::current_exception());
}

// The file reads and the encoding share this pool, which keeps their work off the thread that
// gathers.
QThreadPool& bundlePool() {
    return threadPool(QStringLiteral("DiagnosticsBundle"), 1);
}

// Every text in the document redacted, keys included, so the member still parses.
BundleJson redactedJson(const BundleJson& value) {
    // The round trip through QString also turns malformed UTF-8 into replacement characters; dump
    // would throw on such a string.
    if (value.is_string())
        return redactFreeText(QString::fromStdString(value.get<std::string>())).toStdString();
    if (value.is_array()) {
        BundleJson out = BundleJson::array();
        for (const BundleJson& item : value)
            out.push_back(redactedJson(item));
        return out;
    }
    if (value.is_object()) {
        BundleJson out = BundleJson::object();
        // Two keys that redact to the same text share one entry, and the later value wins.
        for (auto it = value.begin(); it != value.end(); ++it)
            out[redactFreeText(QString::fromStdString(it.key())).toStdString()] =
                redactedJson(it.value());
        return out;
    }
    // Numbers, booleans and null hold no text and pass unchanged.
    return value;
}

QByteArray jsonBytes(const BundleJson& value) {
    return QByteArray::fromStdString(redactedJson(value).dump(2));
}

// A text that may be JSON: a parsable document is redacted value by value, anything else as
// plain text.
QByteArray redactedReport(const QString& text) {
    // With exceptions off, a failed parse gives a discarded value, which selects the plain text
    // path below.
    const BundleJson parsed = BundleJson::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_discarded())
        return jsonBytes(parsed);
    return redactFreeText(text).toUtf8();
}

struct ReadFile {
    bool exists = false;
    QByteArray bytes;
    // Set when the text was not valid UTF-8.
    std::optional<QString> invalidText;
};

bool isTextName(const QString& name) {
    return name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".txt")) ||
           name.endsWith(QLatin1String(".log"));
}

// On the bundle's worker: read once, redact when text, a chunk at a time.
ReadFile readForBundle(const QString& path) {
    ReadFile read;
    QFile file(path);
    // A missing path or a directory is no error: `exists` stays false and addFile adds nothing. A
    // file that is there but can't be opened throws instead.
    if (!QFileInfo(path).isFile())
        return read;
    if (!file.open(QIODevice::ReadOnly))
        throw KestroError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    read.exists = true;
    QByteArray raw = file.readAll();
    // Other names are taken as binary and packed byte for byte, since decoding them as text would
    // damage them.
    if (!isTextName(QFileInfo(path).fileName())) {
        read.bytes = std::move(raw);
        return read;
    }
    bool invalid = false;
    read.bytes = redactUtf8InChunks(raw, kBundleRedactionChunkBytes, &invalid);
    if (invalid)
        read.invalidText = QStringLiteral("invalid UTF-8");
    return read;
}

// Whether a byte may stand beside a cut: the one rule that reaches across a line feed
// (a named value's blanks around ":" or "=") needs a blank, ":" or "=" on one side of it.
// Bytes of multi-byte characters count as blanks, since some of them are.
bool standsBesideCut(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    // Passes visible ASCII, 0x21 to 0x7e, except ":" and "="; control bytes, DEL and everything
    // from 0x80 up fail.
    return c > 0x20 && c < 0x7f && c != ':' && c != '=';
}

// The first place at or after `from` where a chunk may end: just after a line feed whose line
// ends, and whose next line begins, with a byte that lets no match through. -1 when none.
qsizetype nextSafeCut(const QByteArray& raw, qsizetype from) {
    // The search starts one byte early, so a line feed at `from` - 1 gives a cut at exactly
    // `from`.
    for (qsizetype feed = raw.indexOf('\n', std::max<qsizetype>(from - 1, 0)); feed >= 0;
         feed = raw.indexOf('\n', feed + 1)) {
        const qsizetype cut = feed + 1;
        // A feed that ends the data leaves nothing to cut off; the caller takes the rest as the
        // last chunk.
        if (cut >= raw.size())
            return -1;
        // A CRLF line is judged by the byte before its carriage return, which would otherwise fail
        // as a control byte.
        qsizetype last = feed - 1;
        if (last >= 0 && raw[last] == '\r')
            --last;
        // "a\nb" may be cut before "b", but "key:\nvalue" may not, as the value would be parted
        // from its name. After an empty line `last` is the previous line feed, so that place fails
        // too.
        if (last >= 0 && standsBesideCut(raw[last]) && standsBesideCut(raw[cut]))
            return cut;
    }
    return -1;
}

// `folder` and `path` are taken by value because the coroutine suspends and its frame must own
// them. `group` is a reference, so the caller has to keep it alive until the task is done.
QCoro::Task<> addFile(std::vector<ZipEntryData>& group, QString folder, QString path) {
    QCoro::Task<ReadFile> reading = runOn(bundlePool(), [path] { return readForBundle(path); });
    const ReadFile read = co_await std::move(reading);
    if (!read.exists)
        co_return;
    if (read.invalidText)
        warnBundle(QStringLiteral("bundle: ") + path +
                   QStringLiteral(" is not valid text, packed redacted with replacement "
                                  "characters: ") +
                   *read.invalidText);
    // Only the file name is kept: "/a/b/x.log" in folder "exit" becomes "exit/x.log".
    group.push_back({folder + u'/' + QFileInfo(path).fileName(), read.bytes});
}

BundleJson videoPlaneJson() {
    const VideoPlaneSwitch& plane = VideoPlaneSwitch::instance();
    const FlagDecision& flag = plane.flagDecision();
    return {{"enabled", plane.enabled()},
            {"revertReason", plane.revertReason().toStdString()},
            {"lastStage", plane.lastStage().toStdString()},
            {"layerState", plane.layerState().toStdString()},
            {"flag",
             {{"on", flag.on},
              {"reason", toWire(flag.reason).toStdString()},
              {"rule", flag.ruleId ? BundleJson(flag.ruleId->toStdString()) : BundleJson(nullptr)}}}};
}

qint64 sizeOf(const std::vector<ZipEntryData>& group) {
    qint64 total = 0;
    for (const ZipEntryData& entry : group)
        total += entry.bytes.size();
    return total;
}

QCoro::Task<QStringList> defaultAppLogFiles() {
    co_return co_await fileLog().getLogFiles();
}

QCoro::Task<std::optional<QString>> reportText() {
    const DiagnosticsBundleSources& sources = DiagnosticsBundleSources::instance();
    QCoro::Task<std::optional<QString>> loading = sources.engineInterfaceReport
                                                      ? sources.engineInterfaceReport()
                                                      : EngineInterfaceReportStore::loadJson();
    co_return co_await std::move(loading);
}

} // namespace

DiagnosticsBundleSources& DiagnosticsBundleSources::instance() {
    static DiagnosticsBundleSources sources;
    return sources;
}

QByteArray redactUtf8InChunks(const QByteArray& raw, qsizetype chunkBytes, bool* invalid) {
    QByteArray out;
    out.reserve(raw.size());
    bool anyInvalid = false;
    for (qsizetype start = 0; start < raw.size();) {
        // At least 1 is added, so every chunk advances even for a `chunkBytes` of 0 or less. With
        // 4 and "ab\ncd\nef" the first chunk runs to the feed after "cd" and the second is "ef".
        qsizetype end = nextSafeCut(raw, start + std::max<qsizetype>(chunkBytes, 1));
        // Without a safe cut the rest becomes one chunk, however long: correct redaction goes
        // before the chunk size.
        if (end < 0)
            end = raw.size();
        const QByteArrayView chunk = QByteArrayView(raw).sliced(start, end - start);
        // Cuts lie between a line feed and a visible ASCII byte, so they split no multi-byte
        // character, and an error means that the file itself has bad bytes.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode is lazy and runs on the conversion to QString; hasError tells nothing about this
        // chunk before that, so `text` must not become `auto`.
        QString text = strict.decode(chunk);
        if (strict.hasError()) {
            // A secret beside a bad byte must not leave the machine: decode leniently, redact.
            anyInvalid = true;
            text = QString::fromUtf8(chunk);
        }
        out += redactFreeText(text).toUtf8();
        start = end;
    }
    if (invalid)
        *invalid = anyInvalid;
    return out;
}

QCoro::Task<std::vector<ZipEntryData>> gatherDiagnosticsEntries(VaultDiagnostics vaultDiagnostics) {
    // A copy in the coroutine's frame, so the functions used for exits, engine logs and app logs
    // stay alive and unchanged across the awaits, even if the shared instance is altered
    // meanwhile.
    const DiagnosticsBundleSources sources = DiagnosticsBundleSources::instance();
    std::vector<ZipEntryData> base;
    base.push_back({QStringLiteral("environment.json"),
                    jsonBytes(EngineEnvironment::instance().toJson())});
    base.push_back({QStringLiteral("video_plane.json"), jsonBytes(videoPlaneJson())});
    try {
        base.push_back({QStringLiteral("remote_flags.json"),
                        jsonBytes(RemoteFlagsRuntime::instance().diagnostics())});
    } catch (...) {
        warnBundle(QStringLiteral("bundle: remote flags unavailable: ") + bundleError());
    }
    try {
        const std::optional<QString> report = co_await reportText();
        if (report) {
            // A report left by another process gets its own name, so it can't be taken for this
            // run's.
            const QString name = engineReportIsFromThisProcess(*report)
                                     ? QStringLiteral("engine_interface.json")
                                     : QStringLiteral("engine_interface.stale.json");
            base.push_back({name, redactedReport(*report)});
        }
    } catch (...) {
        warnBundle(QStringLiteral("bundle: engine interface report unavailable: ") +
                   bundleError());
    }
    BundleJson vault;
    try {
        vault = co_await vaultDiagnostics();
    } catch (...) {
        // The member names just the exception's type, while its description goes to the log.
        // vault.json is thus written whether or not the call succeeded.
        const QString type = currentExceptionTypeName();
        warnBundle(QStringLiteral("bundle: vault diagnostics unavailable: ") + bundleError());
        vault = BundleJson{{"error", type.toStdString()}};
    }
    base.push_back({QStringLiteral("vault.json"), jsonBytes(vault)});

    std::vector<ZipEntryData> exits;
    try {
        QCoro::Task<std::vector<StoredExitRecord>> loading =
            sources.exitRecords ? sources.exitRecords() : ExitHistoryStore::loadStored();
        const std::vector<StoredExitRecord> records = co_await std::move(loading);
        const QString folder = QStringLiteral("exit");
        // A throw from any file ends the loop, but the members added to `exits` before it stay in
        // the bundle. The log groups below behave the same way.
        for (const StoredExitRecord& record : records) {
            co_await addFile(exits, folder, record.recordPath);
            if (record.tracePbOrTextPath)
                co_await addFile(exits, folder, *record.tracePbOrTextPath);
            if (record.decodedTextPath)
                co_await addFile(exits, folder, *record.decodedTextPath);
        }
    } catch (...) {
        warnBundle(QStringLiteral("bundle: exit records unavailable: ") + bundleError());
    }

    std::vector<ZipEntryData> engineLogs;
    try {
        QCoro::Task<QStringList> listing =
            sources.mpvSessions ? sources.mpvSessions() : MpvLogSessions::recentSessions();
        const QStringList sessions = co_await std::move(listing);
        for (const QString& session : sessions)
            co_await addFile(engineLogs, QStringLiteral("mpv"), session);
    } catch (...) {
        warnBundle(QStringLiteral("bundle: mpv sessions unavailable: ") + bundleError());
    }

    std::vector<ZipEntryData> appLogs;
    try {
        QCoro::Task<QStringList> listing =
            sources.appLogFiles ? sources.appLogFiles() : defaultAppLogFiles();
        const QStringList files = co_await std::move(listing);
        for (const QString& file : files)
            co_await addFile(appLogs, QStringLiteral("applogs"), file);
    } catch (...) {
        warnBundle(QStringLiteral("bundle: app logs unavailable: ") + bundleError());
    }

    bool truncated = false;
    // Sizes are those after redaction and before compression, so the cap bounds the members'
    // bytes, not the archive's.
    qint64 total = sizeOf(base) + sizeOf(exits) + sizeOf(engineLogs) + sizeOf(appLogs);
    // Engine logs go first, from the back of their list, then app logs; dropping the oldest first
    // relies on listings that run from newest to oldest. With 1,000,000 bytes of base and exits,
    // engine logs of 30,000,000 and 10,000,000 and an app log of 20,000,000, the total falls from
    // 61,000,000 to 51,000,000 to 21,000,000, and the app log stays. Base and exit members are
    // never dropped, so they alone may exceed the cap.
    while (total > kDiagnosticsBundleCapBytes && (!engineLogs.empty() || !appLogs.empty())) {
        std::vector<ZipEntryData>& group = engineLogs.empty() ? appLogs : engineLogs;
        total -= group.back().bytes.size();
        group.pop_back();
        truncated = true;
    }

    std::vector<ZipEntryData> entries = std::move(base);
    for (std::vector<ZipEntryData>* group : {&exits, &engineLogs, &appLogs})
        std::move(group->begin(), group->end(), std::back_inserter(entries));

    // Built after the trimming, so it lists what is really packed; the manifest itself is not in
    // the list.
    BundleJson files = BundleJson::array();
    for (const ZipEntryData& entry : entries)
        files.push_back({{"path", entry.path.toStdString()}, {"bytes", entry.bytes.size()}});
    const BundleJson manifest{
        {"generatedAt", Clock::instance().now().toLocal().toIso8601().toStdString()},
        {"appVersion", KESTRO_VERSION},
        {"buildNumber", QString::number(appBuildNumber()).toStdString()},
        {"platform", "linux"},
        {"platformVersion", QSysInfo::prettyProductName().toStdString()},
        {"devUpdateChannel", false},
        {"truncated", truncated},
        {"files", std::move(files)}};
    entries.push_back({QStringLiteral("manifest.json"), jsonBytes(manifest)});
    co_return entries;
}

QByteArray encodeDiagnosticsZip(const std::vector<ZipEntryData>& entries) {
    // Declared before `zip` so that it outlives it: after a throw, QuaZip's destructor closes an
    // archive that is still open and writes to this buffer.
    QBuffer buffer;
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        throw KestroError(QStringLiteral("zip: cannot start the archive (%1)").arg(zip.getZipError()));
    // Taken once, so all members carry the same time.
    const QDateTime encodedAt = QDateTime::currentDateTime();
    for (const ZipEntryData& entry : entries) {
        QuaZipNewInfo info(entry.path);
        info.dateTime = encodedAt;
        info.uncompressedSize = static_cast<ulong>(entry.bytes.size());
        info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
        QuaZipFile member(&zip);
        // A short write counts as a failure too, so no member is packed cut off.
        if (!member.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED,
                         Z_DEFAULT_COMPRESSION) ||
            member.write(entry.bytes) != entry.bytes.size()) {
            throw KestroError(QStringLiteral("zip: cannot write %1 (%2)")
                                  .arg(entry.path)
                                  .arg(member.getZipError()));
        }
        // The archive takes one open member at a time, so each is closed before the next. Closing
        // flushes the compressed tail, which is why the error is read again afterwards.
        member.close();
        if (member.getZipError() != UNZ_OK)
            throw KestroError(QStringLiteral("zip: cannot close %1").arg(entry.path));
    }
    // Closing writes the central directory, without which the archive can't be read; its result is
    // known only after the call.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw KestroError(QStringLiteral("zip: cannot finish the archive (%1)")
                              .arg(zip.getZipError()));
    return buffer.data();
}

QCoro::Task<QByteArray> buildDiagnosticsZip(VaultDiagnostics vaultDiagnostics) {
    QCoro::Task<std::vector<ZipEntryData>> gathering =
        gatherDiagnosticsEntries(std::move(vaultDiagnostics));
    std::vector<ZipEntryData> entries = co_await std::move(gathering);
    // The job holds the members by shared pointer, so copying the lambda copies no bytes and they
    // live until the encoding is over.
    auto shared = std::make_shared<std::vector<ZipEntryData>>(std::move(entries));
    QCoro::Task<QByteArray> encoding =
        runOn(bundlePool(), [shared] { return encodeDiagnosticsZip(*shared); });
    co_return co_await std::move(encoding);
}

} // namespace kestro
