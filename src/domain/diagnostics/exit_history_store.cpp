/*
 * Turns the platform's history of process exits into record files and reads them back. At start-up
 * captureAtStartup() takes the entries newer than a watermark kept in the preferences, persists
 * the abnormal ones with their decoded traces, moves the watermark, prunes old records and sets
 * the last exit from what is on disk. loadStored() is the one way back in from the files, and its
 * newest-first order is what pruning and the last exit rest on. Failures are contained step by
 * step, so one bad entry, trace or file costs little more than itself.
 */
#include "domain/diagnostics/exit_history_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/anr_reader.h"
#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/diagnostics_values.h"
#include "domain/diagnostics/tombstone_reader.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using Json = nlohmann::ordered_json;

const QString kExitTag = QStringLiteral("Diagnostics");
// Seven days: 7 × 24 × 3600 × 1000 ms.
constexpr qint64 kLastExitMaxAgeMs = 604'800'000;

// Exits with other reasons get no record, but captureAtStartup() still counts them towards the
// watermark. The names must match the platform's spelling exactly.
const QStringList& abnormalReasons() {
    static const QStringList reasons{
        QStringLiteral("CRASH_NATIVE"), QStringLiteral("CRASH"),
        QStringLiteral("ANR"),          QStringLiteral("LOW_MEMORY"),
        QStringLiteral("SIGNALED"),     QStringLiteral("INITIALIZATION_FAILURE"),
        QStringLiteral("EXCESSIVE_RESOURCE_USAGE"), QStringLiteral("DEPENDENCY_DIED")};
    return reasons;
}

void warnExit(const QString& message) {
    fileLog().warning(kExitTag, message);
}

// Call it inside a catch block, where there is a current exception to describe.
QString exitError() {
    return describeException(std::current_exception());
}

// Absent gives the fallback, while a wrong kind throws; captureAtStartup() then drops that entry
// and goes on with the next.
qint64 rawInteger(const QVariantMap& raw, const char* key, qint64 fallback) {
    const QVariant value = raw.value(QLatin1String(key));
    if (diagnostics::isAbsent(value))
        return fallback;
    if (!diagnostics::isNumber(value))
        throw KestroError(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
    return diagnostics::truncatedInteger(value);
}

std::optional<QString> rawText(const QVariantMap& raw, const char* key) {
    const QVariant value = raw.value(QLatin1String(key));
    if (diagnostics::isAbsent(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw KestroError(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    return value.toString();
}

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// Written under a temporary name and renamed, so a crash mid-write leaves no half record.
void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The checks run from left to right: nothing is written unless the file opened, and a short
    // write is never committed, so an existing file at the path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw KestroError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// What the exit capture worked out of one entry's trace.
struct TraceFacts {
    std::optional<QString> signalName;
    std::optional<QString> faultAddressHex;
    std::optional<QString> topFrame;
    std::optional<QString> topFrameBuildId;
    std::optional<QString> crashThread;
    // Both paths are set just after their file has been written, so a record does not name a file
    // whose write failed.
    std::optional<QString> tracePbOrTextPath;
    std::optional<QString> decodedTextPath;
};

// Accepts a byte array or a list of numbers. The cast keeps the low eight bits, so 255 and -1 both
// become the byte 0xFF. Any other kind gives no bytes.
QByteArray traceBytes(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    QByteArray bytes;
    if (value.typeId() != QMetaType::QVariantList)
        return bytes;
    for (const QVariant& item : value.toList())
        bytes.append(static_cast<char>(item.toInt()));
    return bytes;
}

// Settles each fact as its file lands; a failure keeps what was settled before it.
QCoro::Task<> fetchTrace(const ExitReasonEntry& entry, const QString& base, TraceFacts& facts) {
    // The reason and the time tell the platform which exit's trace is wanted.
    const QVariantMap answer = co_await DiagnosticsChannelSource::current().getExitTrace(
        ExitHistoryStore::kMaxTraceBytes, entry.reason, entry.timestampMs);
    const QVariant foundValue = answer.value(QStringLiteral("found"));
    const bool found = foundValue.typeId() == QMetaType::Bool && foundValue.toBool();
    const QString format = rawText(answer, "traceFormat").value_or(QStringLiteral("none"));
    const QByteArray bytes = traceBytes(answer.value(QStringLiteral("bytes")));
    // Asks whether bytes were sent at all, which traceBytes() cannot show: it returns an empty
    // array both for an empty trace and for a wrong kind. The two kinds accepted here must match
    // those it converts.
    const bool hasBytes = answer.value(QStringLiteral("bytes")).typeId() ==
                              QMetaType::QByteArray ||
                          answer.value(QStringLiteral("bytes")).typeId() == QMetaType::QVariantList;
    if (!found || !hasBytes)
        co_return;
    if (format == QLatin1String("tombstone_pb")) {
        // The raw trace is stored before it is decoded, so when decodeTombstone() throws, the file
        // and its path in the record remain.
        writeWhole(base + QStringLiteral(".pb"), bytes);
        facts.tracePbOrTextPath = base + QStringLiteral(".pb");
        const TombstoneInfo tombstone = decodeTombstone(bytes);
        writeWhole(base + QStringLiteral(".txt"), tombstone.toDebuggerdText().toUtf8());
        facts.decodedTextPath = base + QStringLiteral(".txt");
        if (tombstone.signal) {
            facts.signalName = tombstone.signal->name;
            // The flag decides, not the number, because a fault address of 0 is a real one, as
            // with a null pointer.
            if (tombstone.signal->hasFaultAddress)
                facts.faultAddressHex =
                    QStringLiteral("0x") + strippedHex(tombstone.signal->faultAddress);
        }
        facts.topFrame = tombstone.topFrameSummary();
        // An empty build id stays unset and is stored as null; the crash thread's name below is
        // treated the same way.
        if (const auto top = tombstone.topFrame(); top && !top->buildId.isEmpty())
            facts.topFrameBuildId = top->buildId;
        if (const TombstoneThread* thread = tombstone.crashingThread();
            thread && !thread->name.isEmpty())
            facts.crashThread = thread->name;
    } else if (format == QLatin1String("anr_text")) {
        // Bytes that are not valid UTF-8 become replacement characters here, and the file is
        // written from this text rather than from the raw bytes.
        const QString text = QString::fromUtf8(bytes);
        writeWhole(base + QStringLiteral(".anr.txt"), text.toUtf8());
        facts.tracePbOrTextPath = base + QStringLiteral(".anr.txt");
        facts.topFrame = anrTopNativeFrame(text);
        // Without a summary the decoded path stays unset, while the full trace is still kept.
        if (const auto summary = summarizeAnrMainThread(text)) {
            writeWhole(base + QStringLiteral(".txt"), summary->toUtf8());
            facts.decodedTextPath = base + QStringLiteral(".txt");
        }
    }
}

QCoro::Task<> persistExit(const ExitReasonEntry& entry) {
    // The folder comes first, then the trace files, and the JSON record last, so the record can
    // name files that are already there. loadStored() finds an exit by its .json file alone.
    const QString folder = co_await DiagnosticsPaths::exitDirectory();
    DiagnosticsPaths::ensureWritable(folder);
    // The shared start of the exit's file names: time 5000 and reason ANR give 5000_ANR.json,
    // 5000_ANR.anr.txt and 5000_ANR.txt. Persisting the same exit again writes over these files
    // instead of adding a second record.
    const QString base =
        folder + u'/' + QString::number(entry.timestampMs) + u'_' + entry.reasonName;
    TraceFacts facts;
    if (entry.hasTrace && (entry.reasonName == QLatin1String("CRASH_NATIVE") ||
                           entry.reasonName == QLatin1String("ANR"))) {
        // A trace that cannot be had or decoded is logged, and the record is written all the same
        // with the facts settled so far.
        try {
            co_await fetchTrace(entry, base, facts);
        } catch (...) {
            warnExit(QStringLiteral("trace fetch/decode failed for ") + entry.reasonName +
                 QStringLiteral(": ") + exitError());
        }
    }
    // Without a frame the field carries the next best hint. Memory goes before the description:
    // 307712 kB / 1024 is 300.5, which rounds to "rss 301MB".
    if (!facts.topFrame) {
        if (entry.rssKb > 0)
            facts.topFrame = QStringLiteral("rss ") +
                             QString::number(std::llround(entry.rssKb / 1024.0)) +
                             QStringLiteral("MB");
        else if (entry.description && !entry.description->isEmpty())
            facts.topFrame = entry.description;
    }
    const Json record{{"timestampMs", entry.timestampMs},
                      {"reasonName", entry.reasonName.toStdString()},
                      {"reason", entry.reason},
                      {"pid", entry.pid},
                      {"status", entry.status},
                      {"description", textOrNull(entry.description)},
                      {"importance", entry.importance},
                      {"pssKb", entry.pssKb},
                      {"rssKb", entry.rssKb},
                      {"processName", entry.processName.toStdString()},
                      {"signalName", textOrNull(facts.signalName)},
                      {"faultAddressHex", textOrNull(facts.faultAddressHex)},
                      {"topFrame", textOrNull(facts.topFrame)},
                      {"topFrameBuildId", textOrNull(facts.topFrameBuildId)},
                      {"crashThread", textOrNull(facts.crashThread)},
                      {"tracePbOrTextPath", textOrNull(facts.tracePbOrTextPath)},
                      {"decodedTextPath", textOrNull(facts.decodedTextPath)}};
    writeWhole(base + QStringLiteral(".json"), QByteArray::fromStdString(record.dump()));
}

// Absent and null both read as 0, another kind throws. The number passes through a double, which
// is exact for whole numbers up to 2^53, far above any present-day millisecond time.
qint64 storedInteger(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return 0;
    if (!value->is_number())
        throw KestroError(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
    return static_cast<qint64>(std::trunc(value->get<double>()));
}

std::optional<QString> storedText(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw KestroError(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    return QString::fromStdString(value->get<std::string>());
}

// A field of the wrong kind throws, and loadStored() then skips the whole file. An absent field
// gives 0, an unset text or, for the reason, "OTHER(-1)".
StoredExitRecord recordFromJson(const Json& object, const QString& path) {
    StoredExitRecord record;
    record.timestampMs = storedInteger(object, "timestampMs");
    record.reasonName = storedText(object, "reasonName").value_or(QStringLiteral("OTHER(-1)"));
    record.signalName = storedText(object, "signalName");
    record.faultAddressHex = storedText(object, "faultAddressHex");
    record.topFrame = storedText(object, "topFrame");
    record.topFrameBuildId = storedText(object, "topFrameBuildId");
    storedText(object, "crashThread");
    record.recordPath = path;
    record.tracePbOrTextPath = storedText(object, "tracePbOrTextPath");
    record.decodedTextPath = storedText(object, "decodedTextPath");
    record.importance = static_cast<int>(storedInteger(object, "importance"));
    record.pid = static_cast<int>(storedInteger(object, "pid"));
    record.rssKb = storedInteger(object, "rssKb");
    return record;
}

void removeExitFile(const QString& path) {
    // Most exits have just some of the four files, so a missing one is passed over.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

QCoro::Task<> pruneRecords() {
    const std::vector<StoredExitRecord> records = co_await ExitHistoryStore::loadStored();
    // The records come newest first, so those from index kKeptRecords on are the oldest. When
    // loading fails the list is empty and nothing is removed.
    for (size_t i = ExitHistoryStore::kKeptRecords; i < records.size(); ++i) {
        QString base = records[i].recordPath;
        // Five characters: 5000_ANR.json becomes 5000_ANR, to which each suffix is added in turn.
        base.chop(5); // ".json"
        for (const char* suffix : {".json", ".pb", ".anr.txt", ".txt"})
            removeExitFile(base + QLatin1String(suffix));
    }
}

// The shared store is asked for just when the caller gave none. Since this is a coroutine, a
// failure to open reaches the caller at its co_await, inside its try.
QCoro::Task<PreferencesStore*> openExitStore(std::optional<SharedFuture<PreferencesStore*>> store) {
    const SharedFuture<PreferencesStore*> opening = store ? *store : PreferencesStore::shared();
    co_return co_await opening;
}

} // namespace

// Absent values get defaults, with -1 and "OTHER(-1)" standing together for an unknown reason. A
// value of the wrong kind throws, so a caller gets a whole entry or none.
ExitReasonEntry ExitReasonEntry::fromRaw(const QVariantMap& raw) {
    ExitReasonEntry entry;
    entry.timestampMs = rawInteger(raw, "timestampMs", 0);
    entry.pid = static_cast<int>(rawInteger(raw, "pid", 0));
    entry.reason = static_cast<int>(rawInteger(raw, "reason", -1));
    entry.reasonName = rawText(raw, "reasonName").value_or(QStringLiteral("OTHER(-1)"));
    entry.status = static_cast<int>(rawInteger(raw, "status", 0));
    entry.description = rawText(raw, "description");
    entry.importance = static_cast<int>(rawInteger(raw, "importance", 0));
    entry.pssKb = rawInteger(raw, "pssKb", 0);
    entry.rssKb = rawInteger(raw, "rssKb", 0);
    entry.processName = rawText(raw, "processName").value_or(QString());
    const QVariant hasTrace = raw.value(QStringLiteral("hasTrace"));
    if (!diagnostics::isAbsent(hasTrace)) {
        if (hasTrace.typeId() != QMetaType::Bool)
            throw KestroError(QStringLiteral("hasTrace is not a boolean"));
        entry.hasTrace = hasTrace.toBool();
    }
    return entry;
}

// Shows the time in the local time zone. The last part may be the fallback persistExit() chose, so
// a line can end in "rss 301MB" instead of a frame.
QString StoredExitRecord::hudLine() const {
    QString line = reasonName + u' ' +
                   QDateTime::fromMSecsSinceEpoch(timestampMs).toLocalTime().toString(
                       QStringLiteral("MM-dd HH:mm"));
    if (signalName && !signalName->isEmpty())
        line += u' ' + *signalName;
    if (topFrame && !topFrame->isEmpty())
        line += u' ' + *topFrame;
    return line;
}

QCoro::Task<> ExitHistoryStore::captureAtStartup(
    std::optional<SharedFuture<PreferencesStore*>> store) {
    try {
        PreferencesStore* preferences = co_await openExitStore(store);
        // Without a stored watermark the first run starts from 0 and takes the whole history the
        // platform returns.
        const qint64 watermark = preferences->getInt(kWatermarkKey).value_or(0);
        const QVariantList history =
            co_await DiagnosticsChannelSource::current().getExitHistory(kMaxEntries);
        std::vector<ExitReasonEntry> entries;
        for (const QVariant& item : history) {
            // Inside the loop, so a malformed entry is logged and the others are still taken.
            try {
                if (item.typeId() != QMetaType::QVariantMap)
                    throw KestroError(QStringLiteral("not a map"));
                ExitReasonEntry entry = ExitReasonEntry::fromRaw(item.toMap());
                // Strictly newer: an entry exactly at the watermark was dealt with at an earlier
                // start.
                if (entry.timestampMs > watermark)
                    entries.push_back(std::move(entry));
            } catch (...) {
                warnExit(QStringLiteral("malformed exit history entry: ") + exitError());
            }
        }
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.timestampMs < b.timestampMs;
        });
        qint64 newest = watermark;
        for (const ExitReasonEntry& entry : entries) {
            // Raised before the reason is looked at, so exits without a record count too. With the
            // watermark at 100, an ANR at 110 and an ordinary exit at 120, it becomes 120 and
            // neither is looked at again.
            newest = std::max(newest, entry.timestampMs);
            if (!abnormalReasons().contains(entry.reasonName))
                continue;
            try {
                co_await persistExit(entry);
            } catch (...) {
                warnExit(QStringLiteral("failed to persist exit record ") + entry.reasonName +
                     QStringLiteral(": ") + exitError());
            }
        }
        // Stored after the records. If the process ends in between, the next start sees the same
        // entries again and writes over the same files, so no exit is lost or doubled.
        if (newest != watermark) {
            try {
                co_await preferences->setInt(kWatermarkKey, newest);
            } catch (...) {
                warnExit(QStringLiteral("failed to persist exit watermark: ") + exitError());
            }
        }
        try {
            co_await pruneRecords();
        } catch (...) {
            warnExit(QStringLiteral("failed to prune exit records: ") + exitError());
        }
        try {
            // Read from disk rather than taken from the new entries, so a start that finds nothing
            // new still shows the latest earlier exit.
            const std::vector<StoredExitRecord> records = co_await loadStored();
            lastExit() = records.empty() ? std::nullopt
                                         : std::optional<StoredExitRecord>(records.front());
            if (lastExit())
                fileLog().info(kExitTag, QStringLiteral("previous exit: ") + lastExit()->hudLine());
        } catch (...) {
            warnExit(QStringLiteral("failed to read back exit records: ") + exitError());
        }
    } catch (...) {
        warnExit(QStringLiteral("captureAtStartup failed: ") + exitError());
    }
}

QCoro::Task<qint64> ExitHistoryStore::capturedThroughMs(
    std::optional<SharedFuture<PreferencesStore*>> store) {
    try {
        PreferencesStore* opened = co_await openExitStore(store);
        // An absent watermark gives 0 as well, so callers cannot tell it from a store that failed
        // to open.
        co_return opened->getInt(kWatermarkKey).value_or(0);
    } catch (...) {
        // No readable watermark covers nothing.
        co_return 0;
    }
}

QCoro::Task<std::vector<StoredExitRecord>> ExitHistoryStore::loadStored() {
    std::vector<StoredExitRecord> records;
    try {
        const QString folder = co_await DiagnosticsPaths::exitDirectory();
        const QDir dir(folder);
        // No folder means no exit was ever persisted; that is an ordinary empty result, without a
        // warning, and the folder is not created.
        if (!dir.exists())
            co_return records;
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : files) {
            const QString path = info.absoluteFilePath();
            // One unreadable file is logged and skipped. The outer catch is for failures of the
            // listing itself.
            try {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw KestroError(file.errorString());
                const Json parsed = Json::parse(file.readAll().toStdString());
                // Valid JSON that is no object is skipped without a warning.
                if (!parsed.is_object())
                    continue;
                records.push_back(recordFromJson(parsed, path));
            } catch (...) {
                warnExit(QStringLiteral("unreadable exit record ") + path + QStringLiteral(": ") +
                     exitError());
            }
        }
        // Newest first. pruneRecords() and the choice of the last exit both depend on this order.
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.timestampMs > b.timestampMs;
        });
    } catch (...) {
        bestEffort(FailureLevel::warning, kExitTag, QStringLiteral("loading the exit records"));
        records.clear();
    }
    co_return records;
}

// Empty until captureAtStartup() has read the records back.
std::optional<StoredExitRecord>& ExitHistoryStore::lastExit() {
    static std::optional<StoredExitRecord> last;
    return last;
}

std::optional<QString> ExitHistoryStore::lastExitHudLine() {
    const std::optional<StoredExitRecord>& last = lastExit();
    if (!last)
        return std::nullopt;
    // The clock counts microseconds and the records milliseconds, hence the division.
    const qint64 nowMs = Clock::instance().now().microsSinceEpoch / 1000;
    // A record exactly seven days old is still shown, one millisecond more hides it. A time ahead
    // of the clock gives a negative age and is shown.
    if (nowMs - last->timestampMs > kLastExitMaxAgeMs)
        return std::nullopt;
    return last->hudLine();
}

} // namespace kestro
