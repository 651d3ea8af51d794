// GLib's headers name struct members "signals", which Qt's keywords would rewrite: they go first.
#include <libsecret/secret.h>

#include "secret_service_keychain.h"

#include <memory>
#include <utility>

#include "keystore_reply.h"

// ---- A SecretService that never shows a prompt
//
// libsecret performs the prompts a service asks for (an unlock, a confirmation) through these
// class functions. Shown under a desktop without anyone to answer, a prompt would wait for ever
// and hold up the keystore's serial worker; this type dismisses it instead, and the call fails.

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(KestroKeystoreService, kestro_keystore_service, KESTRO_KEYSTORE, SERVICE,
                     SecretService)
G_END_DECLS

struct _KestroKeystoreService {
    SecretService parent_instance;
};

G_DEFINE_TYPE(KestroKeystoreService, kestro_keystore_service, SECRET_TYPE_SERVICE)

namespace {

GQuark promptRefusedQuark() {
    return g_quark_from_static_string("kestro-keystore-prompt-refused");
}

void dismissPrompt(SecretPrompt* prompt) {
    GVariant* answer =
        g_dbus_proxy_call_sync(G_DBUS_PROXY(prompt), "Dismiss", nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
    if (answer)
        g_variant_unref(answer);
}

GVariant* refusePromptSync(SecretService*, SecretPrompt* prompt, GCancellable*, const GVariantType*,
                           GError** error) {
    dismissPrompt(prompt);
    g_set_error_literal(error, promptRefusedQuark(), 1, "prompt dismissed");
    return nullptr;
}

void refusePromptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType*,
                       GCancellable* cancellable, GAsyncReadyCallback callback, gpointer userData) {
    dismissPrompt(prompt);
    GTask* task = g_task_new(self, cancellable, callback, userData);
    g_task_return_new_error(task, promptRefusedQuark(), 1, "prompt dismissed");
    g_object_unref(task);
}

GVariant* refusePromptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

} // namespace

static void kestro_keystore_service_class_init(KestroKeystoreServiceClass* klass) {
    SecretServiceClass* service = SECRET_SERVICE_CLASS(klass);
    service->prompt_sync = refusePromptSync;
    service->prompt_async = refusePromptAsync;
    service->prompt_finish = refusePromptFinish;
}

static void kestro_keystore_service_init(KestroKeystoreService*) {}

namespace kestro::keystore {

namespace {

// The items' schema. Its name is not matched, so the items are found by their attributes.
const SecretSchema kSchema = {
    "app.zelmar.kestro.Key",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using Object = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const {
        if (error)
            g_error_free(error);
    }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct TableUnref {
    void operator()(GHashTable* table) const {
        if (table)
            g_hash_table_unref(table);
    }
};
using Table = std::unique_ptr<GHashTable, TableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const {
        if (value)
            secret_value_unref(value);
    }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

// The items a search found.
class Items {
public:
    Items() = default;
    explicit Items(GList* list) : list_(list) {}
    Items(Items&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
    Items& operator=(Items&& other) noexcept {
        std::swap(list_, other.list_);
        return *this;
    }
    ~Items() { g_list_free_full(list_, g_object_unref); }

    bool isEmpty() const { return list_ == nullptr; }
    SecretItem* first() const { return static_cast<SecretItem*>(list_->data); }
    bool anyLocked() const {
        for (GList* at = list_; at; at = at->next) {
            if (secret_item_get_locked(static_cast<SecretItem*>(at->data)))
                return true;
        }
        return false;
    }
    template <typename F> void forEach(F visit) const {
        for (GList* at = list_; at; at = at->next)
            visit(static_cast<SecretItem*>(at->data));
    }

private:
    GList* list_ = nullptr;
};

// How one step of a call ended: noService when there is no Secret Service to talk to (no
// session bus, nobody owns or can start the service, or its connection went away); else a
// keychain status.
struct Step {
    qint32 status = KeychainStatus::success;
    bool noService = false;

    bool failed() const { return noService || status != KeychainStatus::success; }
};

Step noService() {
    return {KeychainStatus::success, true};
}

Step stepOf(const GError* error) {
    if (!error)
        return {};
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return noService();
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_LIMITS_EXCEEDED:
            return {KeychainStatus::notAvailable};
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return {KeychainStatus::authFailed};
        default:
            return {KeychainStatus::internalComponent};
        }
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CLOSED:
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_NOT_CONNECTED:
            return noService();
        case G_IO_ERROR_TIMED_OUT:
            return {KeychainStatus::notAvailable};
        default:
            return {KeychainStatus::internalComponent};
        }
    }
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return {KeychainStatus::interactionNotAllowed};
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return {KeychainStatus::itemNotFound};
        case SECRET_ERROR_ALREADY_EXISTS:
            return {KeychainStatus::duplicateItem};
        default:
            return {KeychainStatus::internalComponent};
        }
    }
    if (error->domain == promptRefusedQuark())
        return {KeychainStatus::userCanceled};
    return {KeychainStatus::internalComponent};
}

Table attributesOf(const QString& service, const QString* account) {
    Table table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (account) {
        g_hash_table_insert(table.get(), g_strdup("account"),
                            g_strdup(account->toUtf8().constData()));
    }
    return table;
}

} // namespace

// The connection kept between operations: the session bus and the opened service with its
// encrypted session. Key bytes are never kept.
struct SecretServiceKeychain::Connection {
    GMainContext* context = g_main_context_new();
    Object<GDBusConnection> bus;
    Object<SecretService> service;
    QByteArray owner; // the service's unique bus name when it last answered

    ~Connection() {
        // What the connection still has pending runs here, or the closed session bus would
        // stay referenced and be handed out again as the process's bus.
        g_main_context_push_thread_default(context);
        drop();
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    void drop() {
        service.reset();
        bus.reset();
    }
};

namespace {

// One keychain operation. Its D-Bus work runs in the keychain's own main context, drained at
// both ends, so no callback is left for another thread's loop. The connection is reused while
// it answers cleanly; any error, a closed bus or a service that changed hands drops it, and a
// closed session bus is then released for good rather than kept as the process's bus.
class Call {
public:
    using Connection = SecretServiceKeychain::Connection;

    explicit Call(Connection& connection) : connection_(connection) {
        g_main_context_push_thread_default(connection_.context);
        drain();
    }
    ~Call() {
        if (failed_) {
            connection_.drop();
        } else if (connection_.service) {
            connection_.owner = ownerOf(connection_.service.get());
        }
        drain();
        g_main_context_pop_thread_default(connection_.context);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Step open() {
        if (connection_.bus && g_dbus_connection_is_closed(connection_.bus.get()))
            reset();
        // A service restarted since the last call knows nothing of the old session.
        if (connection_.service && !connection_.owner.isEmpty() &&
            ownerOf(connection_.service.get()) != connection_.owner) {
            reset();
        }
        if (!connection_.bus) {
            GError* raw = nullptr;
            connection_.bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
            Error busError(raw);
            if (!connection_.bus)
                return fail(noService());
            // The session bus connection is the process's; losing the bus must not end the
            // process, which GLib would do by default.
            g_dbus_connection_set_exit_on_close(connection_.bus.get(), FALSE);
            if (g_dbus_connection_is_closed(connection_.bus.get()))
                return fail(noService());
        }
        if (!connection_.service) {
            GError* raw = nullptr;
            connection_.service.reset(SECRET_SERVICE(secret_service_open_sync(
                kestro_keystore_service_get_type(), nullptr, SECRET_SERVICE_NONE, nullptr, &raw)));
            Error serviceError(raw);
            if (!connection_.service)
                return fail(serviceError ? stepOf(serviceError.get()) : noService());
            connection_.owner.clear();
        }
        return {};
    }

    SecretService* service() const { return connection_.service.get(); }

    // The outcome of a libsecret call; an error drops the connection when the call ends.
    Step check(const GError* error) {
        const Step step = stepOf(error);
        if (error)
            failed_ = true;
        return step;
    }

    // Every item matching the attributes, locked ones included; nothing is unlocked.
    Step search(GHashTable* attributes, Items& found) {
        GError* raw = nullptr;
        found = Items(secret_service_search_sync(service(), &kSchema, attributes, SECRET_SEARCH_ALL,
                                                 nullptr, &raw));
        Error error(raw);
        return check(error.get());
    }

    // The collection of the "default" alias, which is never created here; none when the alias
    // names no collection.
    Step defaultCollection(Object<SecretCollection>& collection) {
        GError* raw = nullptr;
        collection.reset(secret_collection_for_alias_sync(service(), SECRET_COLLECTION_DEFAULT,
                                                          SECRET_COLLECTION_NONE, nullptr, &raw));
        Error error(raw);
        return check(error.get());
    }

private:
    static QByteArray ownerOf(SecretService* service) {
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
        const QByteArray name(owner);
        g_free(owner);
        return name;
    }
    Step fail(Step step) {
        failed_ = true;
        return step;
    }
    void reset() {
        connection_.drop();
        drain();
    }
    void drain() {
        while (g_main_context_iteration(connection_.context, FALSE)) {
        }
    }

    Connection& connection_;
    bool failed_ = false;
};

// Where nothing matched: a locked default collection may hold the item unseen.
qint32 statusWhenNothingFound(Call& call, qint32 withoutDefault) {
    Object<SecretCollection> collection;
    const Step step = call.defaultCollection(collection);
    if (step.noService)
        return withoutDefault;
    if (step.failed())
        return step.status;
    if (!collection)
        return withoutDefault;
    if (secret_collection_get_locked(collection.get()))
        return KeychainStatus::interactionNotAllowed;
    return KeychainStatus::itemNotFound;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain() : connection_(std::make_unique<Connection>()) {}

SecretServiceKeychain::~SecretServiceKeychain() = default;

qint32 SecretServiceKeychain::add(const QString& service, const QString& account,
                                  const QString& label, const QByteArray& data) {
    Call call(*connection_);
    if (const Step opened = call.open(); opened.failed()) {
        return opened.noService ? KeychainStatus::noDefaultKeychain : opened.status;
    }
    const Table attributes = attributesOf(service, &account);
    Items existing;
    if (const Step searched = call.search(attributes.get(), existing); searched.failed()) {
        return searched.noService ? KeychainStatus::noDefaultKeychain : searched.status;
    }
    if (!existing.isEmpty())
        return KeychainStatus::duplicateItem;

    Object<SecretCollection> collection;
    const Step found = call.defaultCollection(collection);
    if (found.noService || (!found.failed() && !collection))
        return KeychainStatus::noDefaultKeychain;
    if (found.failed())
        return found.status;
    if (secret_collection_get_locked(collection.get()))
        return KeychainStatus::interactionNotAllowed;

    const Value value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    GError* raw = nullptr;
    const Object<SecretItem> item(secret_item_create_sync(
        collection.get(), &kSchema, attributes.get(), label.toUtf8().constData(), value.get(),
        SECRET_ITEM_CREATE_NONE, nullptr, &raw));
    const Error error(raw);
    if (!item) {
        const Step created = call.check(error.get());
        return created.noService ? KeychainStatus::notAvailable : created.status;
    }
    return KeychainStatus::success;
}

Keychain::Copy SecretServiceKeychain::copyData(const QString& service, const QString& account) {
    Call call(*connection_);
    if (const Step opened = call.open(); opened.failed()) {
        return {opened.noService ? KeychainStatus::noDefaultKeychain : opened.status, {}};
    }
    const Table attributes = attributesOf(service, &account);
    Items found;
    if (const Step searched = call.search(attributes.get(), found); searched.failed()) {
        return {searched.noService ? KeychainStatus::noDefaultKeychain : searched.status, {}};
    }
    if (found.isEmpty()) {
        return {statusWhenNothingFound(call, KeychainStatus::noDefaultKeychain), {}};
    }
    if (found.anyLocked())
        return {KeychainStatus::interactionNotAllowed, {}};

    SecretItem* item = found.first();
    GError* raw = nullptr;
    secret_item_load_secret_sync(item, nullptr, &raw);
    const Error error(raw);
    if (error) {
        // The item was just found: its vanishing now is no proof that the key is gone.
        const Step loaded = call.check(error.get());
        const bool transient = loaded.noService || loaded.status == KeychainStatus::itemNotFound;
        return {transient ? KeychainStatus::notAvailable : loaded.status, {}};
    }
    const Value secret(secret_item_get_secret(item));
    if (!secret)
        return {KeychainStatus::success, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.get(), &length);
    return {KeychainStatus::success, QByteArray(bytes, qsizetype(length))};
}

qint32 SecretServiceKeychain::remove(const QString& service, const QString& account) {
    Call call(*connection_);
    if (const Step opened = call.open(); opened.failed()) {
        return opened.noService ? KeychainStatus::itemNotFound : opened.status;
    }
    const Table attributes = attributesOf(service, &account);
    Items found;
    if (const Step searched = call.search(attributes.get(), found); searched.failed()) {
        return searched.noService ? KeychainStatus::itemNotFound : searched.status;
    }
    if (found.isEmpty())
        return statusWhenNothingFound(call, KeychainStatus::itemNotFound);
    if (found.anyLocked())
        return KeychainStatus::interactionNotAllowed;

    qint32 status = KeychainStatus::success;
    found.forEach([&status, &call](SecretItem* item) {
        if (status != KeychainStatus::success)
            return;
        GError* raw = nullptr;
        secret_item_delete_sync(item, nullptr, &raw);
        const Error error(raw);
        const Step deleted = call.check(error.get());
        // An item already gone is what a delete wants.
        if (deleted.status == KeychainStatus::itemNotFound)
            return;
        if (deleted.failed())
            status = deleted.noService ? KeychainStatus::notAvailable : deleted.status;
    });
    return status;
}

Keychain::Accounts SecretServiceKeychain::accounts(const QString& service) {
    Call call(*connection_);
    if (const Step opened = call.open(); opened.failed()) {
        return {opened.noService ? KeychainStatus::itemNotFound : opened.status, {}};
    }
    const Table attributes = attributesOf(service, nullptr);
    Items found;
    if (const Step searched = call.search(attributes.get(), found); searched.failed()) {
        return {searched.noService ? KeychainStatus::itemNotFound : searched.status, {}};
    }
    if (found.isEmpty())
        return {statusWhenNothingFound(call, KeychainStatus::itemNotFound), {}};
    // A locked item's attributes may be hidden: listing around it would miss a key.
    if (found.anyLocked())
        return {KeychainStatus::interactionNotAllowed, {}};

    Accounts listed;
    found.forEach([&listed](SecretItem* item) {
        const Table itemAttributes(secret_item_get_attributes(item));
        if (!itemAttributes)
            return;
        const auto* account =
            static_cast<const gchar*>(g_hash_table_lookup(itemAttributes.get(), "account"));
        if (account)
            listed.accounts.append(QString::fromUtf8(account));
    });
    return listed;
}

} // namespace kestro::keystore
