#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "domain/diagnostics/exit_history_store.h"

namespace kestro {

// One member of the diagnostics archive: its path inside the archive and its bytes.
struct ZipEntryData {
    QString path;
    QByteArray bytes;
    bool operator==(const ZipEntryData&) const = default;
};

// Where the bundle reads its files; an empty member reads the real source (the app log's
// files, the engine log sessions, the stored exit records, the engine interface report).
struct DiagnosticsBundleSources {
    std::function<QCoro::Task<QStringList>()> appLogFiles;
    std::function<QCoro::Task<QStringList>()> mpvSessions;
    std::function<QCoro::Task<std::vector<StoredExitRecord>>()> exitRecords;
    std::function<QCoro::Task<std::optional<QString>>()> engineInterfaceReport;

    static DiagnosticsBundleSources& instance();
};

using VaultDiagnostics = std::function<QCoro::Task<nlohmann::ordered_json>()>;

// The diagnostics archive in memory: environment, video plane, remote flags, the engine
// interface report, the vault's state, exit records, engine log sessions and app logs, then the
// manifest. Every text member is redacted, including files that are not valid UTF-8 (decoded
// with replacement characters first); logs beyond 48 MiB are dropped oldest first. Only a
// failure of the ZIP encoding reaches the caller.
QCoro::Task<QByteArray> buildDiagnosticsZip(VaultDiagnostics vaultDiagnostics);

// The members before compression, manifest last; what buildDiagnosticsZip packs.
QCoro::Task<std::vector<ZipEntryData>> gatherDiagnosticsEntries(VaultDiagnostics vaultDiagnostics);

// Deflated members, mode 0644, UTF-8 names, the time of encoding; on the calling thread.
QByteArray encodeDiagnosticsZip(const std::vector<ZipEntryData>& entries);

inline constexpr qint64 kDiagnosticsBundleCapBytes = 50'331'648;

// UTF-8 text redacted as redactFreeText redacts the whole, in chunks of about `chunkBytes`
// (cut only after a line feed that no rule reaches across), so a large log never lives as one
// string. Invalid UTF-8 is decoded with replacement characters and `*invalid` set.
QByteArray redactUtf8InChunks(const QByteArray& raw, qsizetype chunkBytes, bool* invalid = nullptr);
inline constexpr qsizetype kBundleRedactionChunkBytes = 1 << 20;

} // namespace kestro
