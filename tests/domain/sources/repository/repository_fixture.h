#pragma once

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/daos/source_dao.h"
#include "domain/security/vault/vault_fixture.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_repository.h"

namespace kestro {
inline void PrintTo(const MediaSource& source, std::ostream* os) {
    *os << source.toString().toStdString();
}
inline void PrintTo(CredentialStatus status, std::ostream* os) {
    *os << toString(status).toStdString();
}
} // namespace kestro

namespace kestro::test {

using Json = nlohmann::ordered_json;

// A source repository over a real database file and a real vault whose key store the test
// scripts (VaultTest).
class RepositoryTest : public VaultTest {
protected:
    RepositoryTest() { SourceRegistry::instance().bootstrap(); }
    ~RepositoryTest() override {
        repository.reset();
        // Hanging key-store reads answer while the vault still exists.
        scripted->release();
        processEventsFor(std::chrono::milliseconds(20));
        vault->dispose();
    }

    std::unique_ptr<SqliteSourceRepository> makeRepository(CredentialVault* over) {
        SqliteSourceRepository::Options options;
        options.settleTimeout = std::chrono::milliseconds(50);
        return std::make_unique<SqliteSourceRepository>(*db, over, options);
    }

public:
    static MediaSource sourceOf(const QString& id, SourceType type, const char* config) {
        MediaSource source;
        source.id = id;
        source.name = QStringLiteral("Source ") + id;
        source.type = type;
        source.config = Json::parse(config);
        source.createdAt = at(1);
        source.updatedAt = at(2);
        return source;
    }

protected:
    // The row as stored.
    SourceRow row(const QString& id) {
        const std::optional<SourceRow> stored = runTask(db->sourceDao().getSourceById(id));
        EXPECT_TRUE(stored.has_value()) << id.toStdString();
        return stored.value_or(SourceRow{});
    }
    // Fields of the owner's sealed rows.
    QStringList sealedFields(const QString& id) {
        QStringList fields;
        for (const CredentialSecretRow& secret :
             runTask(dao.secretsOf(QStringLiteral("source"), QStringList{id})))
            fields << secret.field;
        fields.sort();
        return fields;
    }
    // A row written as an older version or another writer left it.
    void storeSourceRow(const QString& id, const QString& type, const QString& config) {
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            id, QStringLiteral("Stored ") + id, type, config, at(1), at(2))));
    }

    MediaSource get(const QString& id) {
        const std::optional<MediaSource> source = runTask(repository->get(id));
        EXPECT_TRUE(source.has_value()) << id.toStdString();
        return source.value_or(MediaSource{});
    }

    std::unique_ptr<CredentialVault> vault = makeVault();
    std::unique_ptr<SqliteSourceRepository> repository = makeRepository(vault.get());
};

} // namespace kestro::test
