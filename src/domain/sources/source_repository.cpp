/*
 * Stores sources in the database with their secrets split off and sealed, and joins the two again
 * on reading. On the way in, split moves secret keys and address passwords out of the config, and
 * write seals them in the transaction that stores the row. On the way out, withSecrets gathers
 * rows with their sealed secrets, and hydrateOne unseals them and derives a credential status.
 * Without a vault, reads report applicable sealed secrets as unavailable and writes refuse new
 * ones. A change in the vault's status or in the refused logins re-emits the watched list. The
 * legacy sweep sends old rows through the same split.
 */
#include "domain/sources/source_repository.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <variant>

#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/vault_dao.h"
#include "data/models/m3u8_config.h"
#include "data/models/webdav_config.h"
#include "domain/security/credential_vault.h"
#include "domain/security/secret_field_writer.h"
#include "domain/sources/registry/source_registry.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

const QString kSourceRepositoryTag = QString::fromLatin1(SqliteSourceRepository::kLogTag);
// The text form of the scope that the vault and the writer get as SecretScope::source. The lookup
// in withSecrets and the delete in deleteSource go by this text, so the two must stay in step.
const QString kSourceScope = toWire(SecretScope::source);
const QString kSourcesTable = QStringLiteral("sources");

// A stored config that is empty, no JSON or no JSON object reads as an empty map.
Json configMapOf(const QString& text) {
    if (text.isEmpty())
        return Json::object();
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next check catches, so one damaged row cannot make reading the whole list throw.
    Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Json::object();
    return parsed;
}

// A type text that names no kind reads as smb.
SourceType typeOf(const QString& text) {
    return sourceTypeFromName(text).value_or(SourceType::smb);
}

// A secret is either one text or a set of named texts. The first becomes a JSON string, the second
// an object of strings, the same two shapes that holdsPlaintext looks for in a config.
Json jsonOf(const SecretValue& value) {
    if (const auto* text = std::get_if<QString>(&value))
        return text->toStdString();
    Json fields = Json::object();
    for (const auto& [name, text] : std::get<SecretFields>(value))
        fields[name.toStdString()] = text.toStdString();
    return fields;
}

// An older version kept secrets in the config itself; such a value wins over the vault's.
bool holdsPlaintext(const Json& config, const QString& field) {
    const auto found = config.find(field.toStdString());
    if (found == config.end())
        return false;
    if (found->is_string())
        return !found->get_ref<const std::string&>().empty();
    if (found->is_object())
        return !found->empty();
    // Null, numbers, booleans and arrays do not count as a secret, so for such a value the sealed
    // one is still read and then replaces it.
    return false;
}

// Asks only whether a key is present, whatever its value. An empty password key is no plaintext
// for holdsPlaintext, yet it still makes the row a legacy one, so that the key gets removed from
// the stored config.
bool hasAnySecretKey(const Json& config, const SecretFieldMap& fields) {
    return std::any_of(fields.begin(), fields.end(), [&config](const auto& entry) {
        return config.contains(entry.first.toStdString());
    });
}

// Ranks a status by how much stands between the user and a usable secret. A refused login ranks
// with ok because it says nothing about the vault; hydrateOne sets it after the ranking is done.
int severity(CredentialStatus status) {
    switch (status) {
    case CredentialStatus::ok:
    case CredentialStatus::rejectedByServer:
        return 0;
    case CredentialStatus::pending:
        return 1;
    case CredentialStatus::unavailable:
        return 2;
    case CredentialStatus::needsReentry:
        return 3;
    }
    return 0;
}

// Folds the statuses of several secrets into one for the source; a tie keeps the current one. For
// example pending (1), then needsReentry (3), then unavailable (2) ends as needsReentry.
CredentialStatus worse(CredentialStatus current, CredentialStatus candidate) {
    return severity(candidate) > severity(current) ? candidate : current;
}

// The kind's codec; a registry that does not know the kind yet (a tool or a worker that opens
// the database alone) is filled first.
const SourceConfigCodecBase& codecFor(SourceType type) {
    SourceRegistry& registry = SourceRegistry::instance();
    const QString typeId = toWire(type);
    if (!registry.lookup(typeId))
        registry.bootstrap();
    return registry.require(typeId).codecBase();
}

QString dumpedJson(const Json& map) {
    return QString::fromStdString(map.dump());
}

// Takes the database and not the repository, because it runs detached and may finish after the
// call that started it. Nobody awaits its result, so a failure is logged here and goes no further;
// a missed refresh loses no data.
QCoro::Task<> notifySourcesTable(AppDatabase& db) {
    try {
        QCoro::Task<> notifying = db.notifyTablesChanged(TableSet{kSourcesTable});
        co_await std::move(notifying);
    } catch (...) {
        fileLog().info(kSourceRepositoryTag, QStringLiteral("source list refresh skipped: ") +
                                                 currentExceptionTypeName());
    }
}

// Where each kind keeps its server address, and the sealed fields that may take the address's
// user name and password (none: the kind has nowhere safe to keep a password). A kind with a
// password field but none for the user name keeps the user name in the address, and the
// address takes its password back when it is read.
struct AddressFields {
    // The address key is always set. The other two may be null, and callers must test them before
    // using them as a key.
    const char* address;
    const char* userName;
    const char* password;
};

std::optional<AddressFields> addressFieldsOf(SourceType type) {
    switch (type) {
    case SourceType::webdav:
        return AddressFields{"serverUrl", "username", WebdavConfig::kPasswordKey};
    case SourceType::emby:
    case SourceType::jellyfin:
        return AddressFields{"serverUrl", nullptr, nullptr};
    case SourceType::m3u8:
        return AddressFields{"playlistUrl", nullptr, M3u8ConfigCodec::kPlaylistPasswordKey};
    case SourceType::smb:
    // These kinds have no address entry here, so both the step that takes a password out and the
    // one that puts it back leave their config as it is.
    case SourceType::local:
        break;
    }
    return std::nullopt;
}

// Where an address's user information starts and where its "@" is, as written.
struct UserInfoSpan {
    qsizetype start = -1;
    qsizetype at = -1;
};

std::optional<UserInfoSpan> userInfoSpanOf(const QString& address) {
    const qsizetype authority = address.indexOf(QStringLiteral("://"));
    if (authority < 0)
        return std::nullopt;
    const qsizetype start = authority + 3;
    // The authority ends at the first "/", "?" or "#", or at the end of the text. Without this
    // bound an "@" in a path or query would be taken for the end of the user information.
    qsizetype end = address.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    // The last "@" counts, since a password may hold an unescaped one. The search start cannot be
    // negative, which Qt would count from the end of the text: end is at least 3 here.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    // Covers both no "@" at all (-1) and one that stands before the authority.
    if (at < start)
        return std::nullopt;
    return UserInfoSpan{start, at};
}

// The address with its user information cut out and everything else kept as written.
QString withoutUserInfo(const QString& address) {
    const std::optional<UserInfoSpan> span = userInfoSpanOf(address);
    if (!span)
        return address;
    return address.left(span->start) + address.mid(span->at + 1);
}

// The password of the address as written (still percent-encoded), and the address without it;
// nothing when the user information has no password part.
std::optional<std::pair<QString, QString>> splitAddressPassword(const QString& address) {
    const std::optional<UserInfoSpan> span = userInfoSpanOf(address);
    if (!span)
        return std::nullopt;
    const qsizetype colon = address.indexOf(QLatin1Char(':'), span->start);
    if (colon < 0 || colon > span->at)
        return std::nullopt;
    return std::pair{address.mid(colon + 1, span->at - colon - 1),
                     address.left(colon) + address.mid(span->at)};
}

// The address with `password` (as written) put back into its user information.
QString withAddressPassword(const QString& address, const QString& password) {
    if (const std::optional<UserInfoSpan> span = userInfoSpanOf(address))
        return address.left(span->at) + QLatin1Char(':') + password + address.mid(span->at);
    const qsizetype authority = address.indexOf(QStringLiteral("://"));
    if (authority < 0)
        return address;
    return address.left(authority + 3) + QLatin1Char(':') + password + QLatin1Char('@') +
           address.mid(authority + 3);
}

// A text field of the map that is set and not empty.
std::optional<QString> filledText(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Moves a password written into the server address into the kind's sealed password field (with
// the user name beside it), so that sources.config never holds it in clear.
Json withoutAddressPassword(SourceType type, const SourceConfigCodecBase& codec, Json map) {
    // The map is taken by value, so the caller's config stays untouched even when this throws. The
    // address is changed only if it holds a password; one with just a user name stays as written.
    const std::optional<AddressFields> fields = addressFieldsOf(type);
    if (!fields)
        return map;
    const std::optional<QString> address = filledText(map, fields->address);
    if (!address)
        return map;
    const QUrl url(*address);
    const QString password = url.password(QUrl::FullyDecoded);
    if (password.isEmpty())
        return map;
    // Refusing is the only choice for a kind with no sealed password field: storing the address as
    // it is would put the password into the config in clear. The caller sees the error before any
    // row is written.
    if (!fields->password)
        throw SourceAddressError(
            QStringLiteral("The server address holds a password, which a source of kind ") +
            toWire(type) + QStringLiteral(" cannot keep safe: remove it from the address"));
    if (!fields->userName) {
        // Kept as written, so that the address read back is the one the user gave.
        const std::optional<std::pair<QString, QString>> parts = splitAddressPassword(*address);
        if (!parts)
            return map;
        map[fields->address] = parts->second.toStdString();
        map[fields->password] = parts->first.toStdString();
        return map;
    }
    // Here the parts are decoded, since they go into fields of their own and are compared with
    // what those hold. "p%40ss" in the address and "p@ss" in the password field therefore count as
    // the same password.
    const QString userName = url.userName(QUrl::FullyDecoded);
    const std::optional<QString> storedPassword = filledText(map, fields->password);
    const std::optional<QString> storedUserName = filledText(map, fields->userName);
    // Equal values pass, and a user name missing from the address conflicts with nothing. Only a
    // real difference is refused, because either choice would silently drop one of the two
    // sign-ins.
    if ((storedPassword && *storedPassword != password) ||
        (storedUserName && !userName.isEmpty() && *storedUserName != userName))
        throw SourceAddressError(QStringLiteral(
            "The server address holds a sign-in other than the one in the source's fields: "
            "keep only one"));
    map[fields->address] = withoutUserInfo(*address).toStdString();
    map[fields->password] = password.toStdString();
    if (!userName.isEmpty())
        map[fields->userName] = userName.toStdString();
    // Asked after the fields are filled in, so that the codec judges the map as it would be
    // stored. splitConfig takes every secret key out of the config, so a password that does not
    // apply would vanish from it without being an applicable secret.
    if (!codec.applicableSecretsOf(map).contains(QString::fromLatin1(fields->password)))
        throw SourceAddressError(QStringLiteral(
            "The server address holds a password, but the source signs in without one: choose "
            "a sign-in that uses a password, or remove it from the address"));
    return map;
}

// The inverse of withoutAddressPassword for a kind that keeps no user name field: the unsealed
// password goes back into the address.
void restoreAddressPassword(SourceType type, Json& map) {
    const std::optional<AddressFields> fields = addressFieldsOf(type);
    // Goes on only for a kind with a password field and no user name field. Where both exist, the
    // sign-in stays in its fields and the address is read back without it.
    if (!fields || fields->userName || !fields->password)
        return;
    const std::optional<QString> password = filledText(map, fields->password);
    // The field is removed even when it is empty or there is no address to take the password,
    // since it exists for storage and is not part of the config that readers get. The password was
    // copied out just before.
    map.erase(fields->password);
    const std::optional<QString> address = filledText(map, fields->address);
    if (password && address)
        map[fields->address] = withAddressPassword(*address, *password).toStdString();
}

// How the transaction for one legacy row ended; conflict means that the row was gone or its config
// was no longer the text read earlier, and that nothing was written.
enum class LegacyRowOutcome { migrated, conflict };

// Keeps the database watch alive for as long as the caller holds the subscription; destroying the
// subscription destroys the watch with it.
class WatchSubscription : public Subscription {
public:
    explicit WatchSubscription(std::unique_ptr<QueryWatch> watch) : watch_(std::move(watch)) {}

private:
    std::unique_ptr<QueryWatch> watch_;
};

} // namespace

SqliteSourceRepository::SqliteSourceRepository(AppDatabase& db, CredentialVault* vault,
                                               Options options)
    : db_(db), vault_(vault), options_(options) {
    if (!vault_)
        return;
    // writer_ is set exactly when vault_ is. write depends on this: it tests only vault_ before it
    // uses the writer.
    writer_ = std::make_unique<SecretFieldWriter>(db_.vaultDao(), *vault_);
    // Statuses are worked out while hydrating, so a change in the vault leaves the rows as they
    // were but makes an emitted list stale. The lambda captures this without a context object,
    // which is why dispose has to disconnect it.
    vaultStatusSubscription_ =
        QObject::connect(vault_, &CredentialVault::statusChanged,
                         [this](const VaultStatus&) { notifySourcesChanged(); });
}

SqliteSourceRepository::~SqliteSourceRepository() {
    dispose();
}

// May run more than once, since the destructor calls it again: the handle is cleared after the
// disconnect, and a cleared handle is skipped.
void SqliteSourceRepository::dispose() {
    if (vaultStatusSubscription_)
        QObject::disconnect(vaultStatusSubscription_);
    vaultStatusSubscription_ = {};
}

const Clock& SqliteSourceRepository::clock() const {
    return Clock::instance();
}

// ---- reading

std::vector<SqliteSourceRepository::StoredSource>
SqliteSourceRepository::withSecrets(DbConnection& c, AppDatabase& db, std::vector<SourceRow> rows) {
    std::vector<StoredSource> stored;
    // With no rows there are no owners to ask for, so the second query is left out.
    if (rows.empty())
        return stored;
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const SourceRow& row : rows)
        ids.append(row.id);
    // One query per 500 owners, never one per source.
    std::vector<CredentialSecretRow> secrets = db.vaultDao().secretsOf(c, kSourceScope, ids);
    QHash<QString, std::vector<CredentialSecretRow>> byOwner;
    for (CredentialSecretRow& secret : secrets)
        byOwner[secret.ownerId].push_back(std::move(secret));
    stored.reserve(rows.size());
    for (SourceRow& row : rows) {
        // Done before the row is moved from, since it needs row.id. A source with no secrets gets
        // an empty vector, and the result keeps the order of the rows, which watchAllOrdered
        // relies on after sorting.
        std::vector<CredentialSecretRow> own = byOwner.take(row.id);
        stored.push_back(StoredSource{std::move(row), std::move(own)});
    }
    return stored;
}

// Builds the source from memory and the vault alone, without a database read. This lets update and
// deleteSource hydrate a state that the database no longer holds.
MediaSource SqliteSourceRepository::hydrateOne(const StoredSource& stored) const {
    const SourceRow& row = stored.row;
    MediaSource source;
    source.id = row.id;
    source.name = row.name;
    source.type = typeOf(row.type);
    source.icon = row.icon;
    source.config = configMapOf(row.config);
    source.isOnline = row.isOnline;
    source.lastAccess = row.lastAccess;
    source.createdAt = row.createdAt;
    source.updatedAt = row.updatedAt;

    // A source with no sealed secrets keeps this value, whatever state the vault is in.
    CredentialStatus status = CredentialStatus::ok;
    if (!stored.secrets.empty()) {
        QSet<QString> applicable;
        if (const SourceDescriptorBase* descriptor =
                SourceRegistry::instance().lookup(toWire(source.type))) {
            applicable = descriptor->codecBase().applicableSecretsOf(source.config);
        } else {
            // Without a descriptor nobody can say which secrets apply, so all the stored ones are
            // tried instead of being hidden.
            for (const CredentialSecretRow& secret : stored.secrets)
                applicable.insert(secret.field);
        }
        Json unsealed = Json::object();
        for (const CredentialSecretRow& secret : stored.secrets) {
            // A skipped secret is never read, so it cannot worsen the status either: an unreadable
            // password for a sign-in method no longer chosen must not make the source look broken.
            if (!applicable.contains(secret.field) || holdsPlaintext(source.config, secret.field))
                continue;
            if (!vault_) {
                // The loop goes on after a secret that cannot be read. The others are still filled
                // in, and the status tells that the config is incomplete.
                status = worse(status, CredentialStatus::unavailable);
                continue;
            }
            const SecretReadResult read = vault_->read(
                sealedOf(secret), SecretLocator{SecretScope::source, row.id, secret.field});
            if (const auto* ok = std::get_if<SecretReadOk>(&read)) {
                unsealed[secret.field.toStdString()] = jsonOf(ok->value);
            } else if (std::holds_alternative<SecretReadPending>(read)) {
                status = worse(status, CredentialStatus::pending);
            } else if (std::holds_alternative<SecretReadUnavailable>(read)) {
                status = worse(status, CredentialStatus::unavailable);
            } else {
                status = worse(status, CredentialStatus::needsReentry);
            }
        }
        // Merged only after the loop, so that the plaintext check above sees the config as stored.
        // The address step must come last, as it looks for the unsealed password in the config.
        for (auto& [field, value] : unsealed.items())
            source.config[field] = std::move(value);
        restoreAddressPassword(source.type, source.config);
    }
    // A refused login never hides a problem of the vault.
    if (status == CredentialStatus::ok && loginRejected_.contains(row.id))
        status = CredentialStatus::rejectedByServer;
    source.credentialStatus = status;
    return source;
}

std::vector<MediaSource>
SqliteSourceRepository::hydrate(const std::vector<StoredSource>& stored) const {
    std::vector<MediaSource> sources;
    sources.reserve(stored.size());
    for (const StoredSource& one : stored)
        sources.push_back(hydrateOne(one));
    return sources;
}

// The database hands results across threads by copy; the rows are shared instead of copied.
std::shared_ptr<const std::vector<SqliteSourceRepository::StoredSource>>
SqliteSourceRepository::shareRows(std::vector<StoredSource> stored) {
    return std::make_shared<const std::vector<StoredSource>>(std::move(stored));
}

QCoro::Task<std::optional<MediaSource>> SqliteSourceRepository::get(QString id) {
    // Captures the database and the id but not the repository: this part only fetches rows and
    // sealed values. Unsealing needs the vault and waits until the rows are back.
    auto query = [&db = db_, id](DbConnection& c) {
        std::vector<SourceRow> rows;
        if (std::optional<SourceRow> row = db.sourceDao().getSourceById(c, id))
            rows.push_back(std::move(*row));
        return shareRows(withSecrets(c, db, std::move(rows)));
    };
    QCoro::Task<SharedStored> reading = db_.run(std::move(query));
    const SharedStored fetched = co_await std::move(reading);
    const std::vector<StoredSource>& stored = *fetched;
    if (stored.empty())
        co_return std::nullopt;
    std::optional<MediaSource> source = hydrateOne(stored.front());
    co_return source;
}

QCoro::Task<std::vector<MediaSource>> SqliteSourceRepository::getAll() {
    auto query = [&db = db_](DbConnection& c) {
        return shareRows(withSecrets(c, db, db.sourceDao().getAllSources(c)));
    };
    QCoro::Task<SharedStored> reading = db_.run(std::move(query));
    const SharedStored fetched = co_await std::move(reading);
    const std::vector<StoredSource>& stored = *fetched;
    std::vector<MediaSource> sources = hydrate(stored);
    co_return sources;
}

QCoro::Task<QHash<QString, MediaSource>>
SqliteSourceRepository::getByIds(std::vector<QString> ids) {
    // An id without a stored source is simply missing from the result, and an id given twice
    // appears once.
    QHash<QString, MediaSource> byId;
    if (ids.empty())
        co_return byId;
    QStringList wanted;
    for (const QString& id : ids)
        wanted.append(id);
    auto query = [&db = db_, wanted](DbConnection& c) {
        return shareRows(withSecrets(c, db, db.sourceDao().getSourcesByIds(c, wanted)));
    };
    QCoro::Task<SharedStored> reading = db_.run(std::move(query));
    const SharedStored fetched = co_await std::move(reading);
    const std::vector<StoredSource>& stored = *fetched;
    for (const StoredSource& one : stored)
        byId.insert(one.row.id, hydrateOne(one));
    co_return byId;
}

std::unique_ptr<Subscription> SqliteSourceRepository::watchAllOrdered(
    std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
    std::function<void(std::exception_ptr)> onError) {
    // Opening ends in a status change, which emits the list again with its new statuses.
    if (vault_)
        vault_->open();
    // Rows and their secrets are read together, so one emission is one consistent moment.
    std::function<std::vector<StoredSource>(DbConnection&)> query = [&db = db_](DbConnection& c) {
        std::vector<SourceRow> rows = db.sourceDao().getAllSources(c);
        // Stable, so sources with the same sort order keep the order the database gave them and do
        // not swap places between emissions.
        std::stable_sort(rows.begin(), rows.end(), [](const SourceRow& a, const SourceRow& b) {
            return a.sortOrder < b.sortOrder;
        });
        return withSecrets(c, db, std::move(rows));
    };
    // The watch belongs to the caller and may outlive the repository. The callback uses this to
    // hydrate, so it must check the weak pointer first; the query captures only the database.
    std::weak_ptr<bool> alive = alive_;
    std::function<void(const std::vector<StoredSource>&)> deliver =
        [this, alive, onResult = std::move(onResult)](const std::vector<StoredSource>& stored) {
            if (alive.expired())
                return;
            std::vector<MediaSourceWithOrder> ordered;
            ordered.reserve(stored.size());
            for (const StoredSource& one : stored)
                ordered.push_back(MediaSourceWithOrder{hydrateOne(one), one.row.sortOrder});
            onResult(ordered);
        };
    // Only the sources table is watched. A change outside it, such as a new vault status or a
    // refused login, reaches the list through notifySourcesChanged.
    std::unique_ptr<QueryWatch> watch = db_.watch<std::vector<StoredSource>>(
        TableSet{kSourcesTable}, std::move(query), std::move(deliver), std::move(onError));
    return std::make_unique<WatchSubscription>(std::move(watch));
}

// ---- writing

SqliteSourceRepository::Split
SqliteSourceRepository::splitConfig(QString id, const SourceConfigCodecBase& codec,
                                    const Json& map) {
    Split split{std::move(id), {}, {}};
    const SecretFieldMap& fields = codec.secretFields();
    // A kind without secret fields has nothing to seal, so its config is stored whole and the
    // intents stay empty.
    if (fields.empty()) {
        split.configJson = dumpedJson(map);
        return split;
    }
    const QSet<QString> applicable = codec.applicableSecretsOf(map);
    // Every secret key leaves the stored config, applicable or not.
    Json stored = map;
    for (const auto& [field, secretClass] : fields) {
        const std::string key = field.toStdString();
        const auto found = map.find(key);
        // A missing key becomes a JSON null. Each secret field thus yields an intent, including
        // those the config does not mention, and the writer gets the complete set.
        const Json raw = found == map.end() ? Json() : *found;
        split.intents.push_back(
            SecretFieldIntent::fromRaw(field, secretClass, applicable.contains(field), raw));
        stored.erase(key);
    }
    split.configJson = dumpedJson(stored);
    return split;
}

SqliteSourceRepository::Split SqliteSourceRepository::split(const MediaSource& source) {
    const SourceConfigCodecBase& codec = codecFor(source.type);
    return splitConfig(source.id, codec, withoutAddressPassword(source.type, codec, source.config));
}

QCoro::Task<std::optional<SqliteSourceRepository::StoredSource>>
SqliteSourceRepository::write(Split split, CredentialStatus status, WriteBody body) {
    if (!vault_) {
        // Without a vault a source can still be saved as long as no applicable field carries a
        // value. Otherwise the write is refused as a whole, because the secret has already left
        // configJson and would be lost.
        const bool anySecret = std::any_of(split.intents.begin(), split.intents.end(),
                                           [](const SecretFieldIntent& intent) {
                                               return intent.applicable && intent.value.has_value();
                                           });
        if (anySecret)
            throw SourceRepositoryStateError(
                QStringLiteral("SourceRepository has no vault: refusing to store a secret"));
        auto transaction = [body = std::move(body)](DbConnection& c) {
            // The body still expects a way to write secrets, so it gets one that does nothing.
            return body(c, [](DbConnection&) {});
        };
        QCoro::Task<std::optional<StoredSource>> writing = db_.transaction(std::move(transaction));
        std::optional<StoredSource> stored = co_await std::move(writing);
        co_return stored;
    }

    SecretFieldWriter* writer = writer_.get();
    AppDatabase* db = &db_;
    // Preparing the keys is asynchronous and the transaction body is not, so the keys come first.
    // Both steps share one exclusive section of the vault. The section holds a plain pointer to
    // the writer, so the repository must outlive a running write.
    auto section = [writer, db, split = std::move(split), status, body = std::move(body)](
                       VaultWriter& vaultWriter) -> QCoro::Task<std::optional<StoredSource>> {
        QCoro::Task<SecretWriteKeys> preparing = writer->keysFor(
            vaultWriter, SecretScope::source, split.id, split.intents, isProblem(status));
        const SecretWriteKeys keys = co_await std::move(preparing);
        // Only values the user could see in the form may be deleted by emptying them.
        const bool shownToUser =
            status == CredentialStatus::ok || status == CredentialStatus::rejectedByServer;
        SecretWrite writeSecrets = [writer, id = split.id, intents = split.intents, keys,
                                    shownToUser](DbConnection& c) {
            writer->apply(c, SecretScope::source, id, intents, keys, SecretWriteMode::save,
                          shownToUser);
        };
        // Hands the secret writer to the body, so that the secrets and the row change in one
        // transaction and the body decides their order.
        auto transaction = [body, writeSecrets](DbConnection& c) { return body(c, writeSecrets); };
        QCoro::Task<std::optional<StoredSource>> writing = db->transaction(std::move(transaction));
        std::optional<StoredSource> stored = co_await std::move(writing);
        co_return stored;
    };
    QCoro::Task<std::optional<StoredSource>> running = vault_->exclusive(std::move(section));
    std::optional<StoredSource> stored = co_await std::move(running);
    co_return stored;
}

QCoro::Task<> SqliteSourceRepository::insert(MediaSource source, qint64 sortOrder) {
    Split parts = split(source);
    // Takes the config from the split and not from the source, whose config still holds the
    // secrets in clear. The text is copied here, before the split is moved into write.
    SourcesCompanion row = SourcesCompanion::insert(
        source.id, source.name, toWire(source.type), parts.configJson, source.createdAt,
        source.updatedAt, Slot<QString>(source.icon), source.isOnline, sortOrder);
    WriteBody body = [&db = db_,
                      row](DbConnection& c,
                           const SecretWrite& writeSecrets) -> std::optional<StoredSource> {
        writeSecrets(c);
        db.sourceDao().insertSource(c, row);
        // A new source has no earlier state to hand back.
        return std::nullopt;
    };
    QCoro::Task<std::optional<StoredSource>> writing =
        write(std::move(parts), CredentialStatus::ok, std::move(body));
    co_await std::move(writing);
}

QCoro::Task<std::optional<MediaSource>>
SqliteSourceRepository::update(MediaSource source, std::optional<CredentialStatus> editedFrom) {
    Split parts = split(source);
    // Carries neither the sort order nor the creation time, so those fields of the given source
    // are ignored. The update time comes from the clock and not from the source.
    SourcesCompanion changes;
    changes.id = source.id;
    changes.name = source.name;
    changes.type = toWire(source.type);
    changes.icon = Slot<QString>(source.icon);
    changes.config = parts.configJson;
    changes.isOnline = source.isOnline;
    changes.lastAccess = Slot<Timestamp>(source.lastAccess);
    changes.updatedAt = clock().now();
    WriteBody body = [&db = db_,
                      changes](DbConnection& c,
                               const SecretWrite& writeSecrets) -> std::optional<StoredSource> {
        std::optional<SourceRow> row = db.sourceDao().getSourceById(c, *changes.id.value());
        // Leaves before writeSecrets, so an update of a deleted source does not store secrets
        // without an owner. The caller gets nothing back.
        if (!row)
            return std::nullopt;
        std::vector<SourceRow> rows;
        rows.push_back(std::move(*row));
        // The old secrets have to be read before the new ones are written; otherwise the returned
        // previous source would mix its old row with the new secrets.
        std::vector<StoredSource> before = withSecrets(c, db, std::move(rows));
        writeSecrets(c);
        db.sourceDao().updateSource(c, changes);
        return std::move(before.front());
    };
    QCoro::Task<std::optional<StoredSource>> writing =
        write(std::move(parts), editedFrom.value_or(source.credentialStatus), std::move(body));
    const std::optional<StoredSource> before = co_await std::move(writing);
    if (!before)
        co_return std::nullopt;
    std::optional<MediaSource> previous = hydrateOne(*before);
    co_return previous;
}

QCoro::Task<std::optional<MediaSource>> SqliteSourceRepository::deleteSource(QString id) {
    auto transaction = [&db = db_, id](DbConnection& c) -> std::optional<StoredSource> {
        std::optional<SourceRow> row = db.sourceDao().getSourceById(c, id);
        std::optional<StoredSource> removed;
        if (row) {
            // The row is read with its secrets before both are deleted, so the caller still gets
            // the full source, sign-in included, for any clean-up that follows.
            std::vector<SourceRow> rows;
            rows.push_back(std::move(*row));
            removed = std::move(withSecrets(c, db, std::move(rows)).front());
        }
        // Both deletes run even if no row was found, which also clears secrets left behind under
        // this id.
        db.sourceDao().deleteSource(c, id);
        db.vaultDao().deleteSecretsOf(c, kSourceScope, id);
        return removed;
    };
    std::optional<StoredSource> removed;
    if (vault_) {
        AppDatabase* db = &db_;
        // Deleting needs no key, so the vault writer goes unused. The section still keeps the
        // delete apart from saves and migrations, which prepare their keys and write inside
        // sections of their own.
        auto section = [db, transaction](VaultWriter&) -> QCoro::Task<std::optional<StoredSource>> {
            QCoro::Task<std::optional<StoredSource>> removing = db->transaction(transaction);
            std::optional<StoredSource> stored = co_await std::move(removing);
            co_return stored;
        };
        QCoro::Task<std::optional<StoredSource>> running = vault_->exclusive(std::move(section));
        removed = co_await std::move(running);
    } else {
        QCoro::Task<std::optional<StoredSource>> removing = db_.transaction(std::move(transaction));
        removed = co_await std::move(removing);
    }
    if (!removed)
        co_return std::nullopt;
    std::optional<MediaSource> source = hydrateOne(*removed);
    co_return source;
}

// ---- the vault's state

QCoro::Task<> SqliteSourceRepository::settle(CredentialStatus status) {
    // Gives the vault a limited time to become usable. It returns no result and throws neither on
    // a timeout nor on a failed wait, so the caller has to read the source again to learn its new
    // status.
    if (!vault_)
        co_return;
    std::optional<SharedFuture<void>> waiting;
    if (status == CredentialStatus::pending)
        waiting = vault_->open();
    else if (status == CredentialStatus::unavailable)
        waiting = vault_->retry();
    else
        co_return;
    const std::chrono::milliseconds limit = options_.settleTimeout;
    bool timedOut = false;
    bool failed = false;
    QString failure;
    try {
        QCoro::Task<> settling = waiting->wait();
        QCoro::Task<> bounded = withTimeout(std::move(settling), limit, options_.timers);
        co_await std::move(bounded);
    } catch (const TimeoutError&) {
        timedOut = true;
    } catch (...) {
        failed = true;
        failure = currentExceptionTypeName();
    }
    if (timedOut)
        fileLog().info(kSourceRepositoryTag, QStringLiteral("vault still %1 after %2ms")
                                                 .arg(nameOf(status))
                                                 .arg(qint64(limit.count())));
    if (failed)
        fileLog().warning(kSourceRepositoryTag,
                          QStringLiteral("waiting for the vault failed: ") + failure);
}

bool SqliteSourceRepository::isLoginRejected(const QString& id) const {
    return loginRejected_.contains(id);
}

void SqliteSourceRepository::markLoginRejected(const QString& id) {
    // A repeated refusal causes no further log line and no further refresh of the list.
    if (loginRejected_.contains(id))
        return;
    // Kept in memory and not written to the database. It goes in before the notification, so that
    // the list hydrated next already shows the new status.
    loginRejected_.insert(id);
    fileLog().info(kSourceRepositoryTag,
                   QStringLiteral("media server refused the saved login of a source"));
    notifySourcesChanged();
}

void SqliteSourceRepository::clearLoginRejected(const QString& id) {
    // remove tells whether the id was in the set, so clearing a source that was not marked
    // refreshes nothing.
    if (loginRejected_.remove(id))
        notifySourcesChanged();
}

void SqliteSourceRepository::notifySourcesChanged() {
    // Returns without waiting for the refresh; the spawned task deals with its own failures.
    spawn(notifySourcesTable(db_), kSourceRepositoryTag);
}

// ---- legacy plaintext secrets

// The stored rows of known kinds whose config still holds a key of a secret field or a
// password in its address, each with the split it would be stored as.
std::vector<std::pair<SourceRow, SqliteSourceRepository::Split>>
SqliteSourceRepository::legacyRowsOf(const std::vector<SourceRow>& rows) {
    std::vector<std::pair<SourceRow, Split>> legacy;
    for (const SourceRow& row : rows) {
        const std::optional<SourceType> type = sourceTypeFromName(row.type);
        // Unlike typeOf, this does not fall back to smb: rewriting the config by another kind's
        // secret fields could remove the wrong keys.
        if (!type)
            continue;
        const SourceConfigCodecBase& codec = codecFor(*type);
        const Json config = configMapOf(row.config);
        // Starts as the stored config and keeps that value if the address step throws. Such a row
        // can still be picked below for a secret key of its own.
        Json moved = config;
        try {
            moved = withoutAddressPassword(*type, codec, config);
        } catch (const SourceAddressError&) {
            // An address whose password has no safe place stays as the user left it.
        }
        // A row counts as legacy if the address step changed something or a secret key is present.
        // Rows that meet neither test are left out, so a second run does not rewrite what the
        // first one migrated.
        if (moved == config && !hasAnySecretKey(config, codec.secretFields()))
            continue;
        legacy.emplace_back(row, splitConfig(row.id, codec, moved));
    }
    return legacy;
}

QCoro::Task<LegacySecretsSweep> SqliteSourceRepository::migrateLegacySecrets() {
    // Without a vault there is nothing to seal with, so no row is read and all plaintext stays
    // where it is.
    if (!vault_ || !writer_)
        co_return LegacySecretsSweep{0, 1, 0};
    LegacySecretsSweep sweep;
    QCoro::Task<std::vector<SourceRow>> reading = db_.sourceDao().getAllSources();
    const std::vector<SourceRow> rows = co_await std::move(reading);
    // The splits are all made from the one read above, while the rows are migrated one after
    // another. A later row may have changed by its turn, which is why the raw config text goes
    // along as readText.
    for (const auto& legacy : legacyRowsOf(rows)) {
        const SourceRow& row = legacy.first;
        const Split& parts = legacy.second;
        SecretFieldWriter* writer = writer_.get();
        AppDatabase* db = &db_;
        const Timestamp now = clock().now().toUtc();
        auto section = [writer, db, parts, readText = row.config,
                        now](VaultWriter& vaultWriter) -> QCoro::Task<LegacyRowOutcome> {
            QCoro::Task<SecretWriteKeys> preparing =
                writer->keysFor(vaultWriter, SecretScope::source, parts.id, parts.intents);
            const SecretWriteKeys keys = co_await std::move(preparing);
            auto transaction = [writer, db, parts, readText, keys, now](DbConnection& c) {
                // A row another writer changed since it was read is left as that writer left it.
                const std::optional<SourceRow> current = db->sourceDao().getSourceById(c, parts.id);
                if (!current || current->config != readText)
                    return LegacyRowOutcome::conflict;
                const SecretWriteOutcome written =
                    writer->apply(c, SecretScope::source, parts.id, parts.intents, keys,
                                  SecretWriteMode::migrate);
                // Sets only the id and the config, so the migration does not touch the update time
                // or other fields that a user edit would change.
                SourcesCompanion changes;
                changes.id = parts.id;
                changes.config = parts.configJson;
                db->sourceDao().updateSource(c, changes);
                const AppMetaStore meta(*db);
                // SQLite can keep the old text in freed pages until a vacuum. The flag is written
                // in the transaction that removes the plaintext, so the one cannot be stored
                // without the other.
                meta.write(c, QString::fromLatin1(AppMetaStore::kVacuumPending),
                           QStringLiteral("1"));
                const QString migratedAt =
                    QString::fromLatin1(AppMetaStore::kCredentialsMigratedAt);
                // Records the first migration only, and only if a value was really sealed. A row
                // that merely lost an empty password key leaves no time behind.
                if (written.sealed > 0 && !meta.read(c, migratedAt))
                    meta.write(c, migratedAt, now.toIso8601());
                return LegacyRowOutcome::migrated;
            };
            QCoro::Task<LegacyRowOutcome> migrating = db->transaction(std::move(transaction));
            const LegacyRowOutcome outcome = co_await std::move(migrating);
            co_return outcome;
        };
        try {
            // Each row has its own section and transaction, so rows already migrated stay so if a
            // later one fails.
            QCoro::Task<LegacyRowOutcome> running = vault_->exclusive(std::move(section));
            const LegacyRowOutcome outcome = co_await std::move(running);
            if (outcome == LegacyRowOutcome::migrated)
                ++sweep.migrated;
            else
                ++sweep.conflicts;
        } catch (const VaultUnavailableException& e) {
            fileLog().info(kSourceRepositoryTag,
                           QStringLiteral("a ") + row.type +
                               QStringLiteral(" source keeps its plaintext for now: ") +
                               nameOf(e.reason));
            ++sweep.skipped;
        }
    }
    co_return sweep;
}

QCoro::Task<LegacySecretsScan> SqliteSourceRepository::scanLegacySecrets() {
    LegacySecretsScan scan;
    QCoro::Task<std::vector<SourceRow>> reading = db_.sourceDao().getAllSources();
    const std::vector<SourceRow> rows = co_await std::move(reading);
    // Uses the same test as the migration, so it counts the rows that a sweep would take up. It
    // only reads, and it works without a vault.
    for (const auto& legacy : legacyRowsOf(rows)) {
        const Split& parts = legacy.second;
        // Each row adds one source, plus the classes of the secrets that its split would seal.
        scan = scan + LegacySecretsScan(1, LegacySecretsScan::classesToSeal(parts.intents));
    }
    co_return scan;
}

} // namespace kestro
