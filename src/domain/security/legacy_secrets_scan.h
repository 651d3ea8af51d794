#pragma once

#include <QString>
#include <vector>

#include "data/models/secret_class.h"
#include "domain/security/secret_field_intent.h"

namespace kestro {

// Owner rows that still hold secret fields in plain text, and the classes whose keys sealing
// them would need (in first-seen order, each once).
struct LegacySecretsScan {
    qint64 rows = 0;
    std::vector<SecretClass> classes;

    LegacySecretsScan() = default;
    LegacySecretsScan(qint64 rows, std::vector<SecretClass> classes);

    // Rows added; this scan's classes first, then the other's new ones.
    LegacySecretsScan operator+(const LegacySecretsScan& other) const;
    bool operator==(const LegacySecretsScan&) const = default;

    // The classes of the intents that are applicable and hold a value, in first-seen order.
    static std::vector<SecretClass> classesToSeal(const std::vector<SecretFieldIntent>& intents);

    // "LegacySecretsScan(rows: 3, classes: [device, portable])"
    QString toString() const;
};

// The outcome of a source repository's migration of plaintext secrets into the vault.
struct LegacySecretsSweep {
    qint64 migrated = 0;
    // Rows left in plain text for now (the vault could not give a key).
    qint64 skipped = 0;
    // Rows that changed while they were being migrated.
    qint64 conflicts = 0;

    bool operator==(const LegacySecretsSweep&) const = default;
};

// The outcome of the comment-server repository's migration of plaintext header values.
struct LegacyHeaderSweep {
    qint64 migrated = 0;
    qint64 skipped = 0;
    qint64 conflicts = 0;
    // Built-in rows whose stored value was cleared.
    qint64 builtIn = 0;

    bool operator==(const LegacyHeaderSweep&) const = default;
};

} // namespace kestro
