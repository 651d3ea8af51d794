#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

// Where the exit records, engine log sessions and the engine interface report live: the base
// folder (the documents root unless a test set one), then diagnostics/exit, /mpv, /engine.
// Folders are made private when first written to, never when only read.
struct DiagnosticsPaths {
    std::optional<QString> baseDirectory;

    static DiagnosticsPaths& instance();

    static QCoro::Task<QString> base();
    static QCoro::Task<QString> exitDirectory();
    static QCoro::Task<QString> mpvDirectory();
    static QCoro::Task<QString> engineDirectory();
    // Creates the folder 0700 with its parents; KestroError when it cannot.
    static void ensureWritable(const QString& folder);
};

} // namespace kestro
