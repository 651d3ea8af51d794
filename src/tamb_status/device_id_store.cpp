#include "tamb_status/device_id_store.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QUuid>

#include "core/preferences/preferences_store.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {
// Keeps this digest apart from every other use of the same machine id; 27 ASCII characters.
constexpr char kBindingLabel[] = "kestro-telemetry-binding-v1";
static_assert(sizeof(kBindingLabel) - 1 == 27);

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

DeviceBinding DeviceBinding::forPlatform() {
    return DeviceBinding([]() -> std::optional<QString> {
        const QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty())
            return std::nullopt;
        return QString::fromLatin1(id);
    });
}

std::optional<QString> DeviceBinding::read() const {
    try {
        std::optional<QString> value = read_ ? read_() : std::nullopt;
        if (value && value->isEmpty())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        // An unreadable id only turns the binding check off for this resolution.
        bestEffort(FailureLevel::debug, QStringLiteral("DeviceBinding"),
                   QStringLiteral("Reading the machine id"));
        return std::nullopt;
    }
}

QString bindingDigest(const QString& hardwareId) {
    const QByteArray bytes = QByteArray(kBindingLabel) + hardwareId.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

DeviceIdStore::DeviceIdStore(PreferencesStore& preferences, DeviceBinding binding,
                             std::function<QString()> generateId)
    : preferences_(preferences), binding_(std::move(binding)),
      generateId_(generateId ? std::move(generateId) : newUuid) {}

QCoro::Task<QString> DeviceIdStore::getDeviceId() {
    if (cached_) {
        // Copied first: returning the member itself would move it out of the cache.
        QString id = *cached_;
        co_return id;
    }
    if (!inFlight_)
        inFlight_ = SharedFuture<QString>::fromTask(resolve());
    const SharedFuture<QString> resolution = *inFlight_;
    try {
        QString id = co_await resolution;
        inFlight_.reset();
        cached_ = id;
        co_return id;
    } catch (...) {
        // The failure reaches every waiter; the next call starts a new resolution.
        inFlight_.reset();
        throw;
    }
}

QCoro::Task<QString> DeviceIdStore::resolve() {
    const QString deviceIdKey = QString::fromLatin1(kDeviceIdKey);
    const QString bindingKey = QString::fromLatin1(kBindingKey);
    const std::optional<QString> stored = preferences_.getString(deviceIdKey);
    const std::optional<QString> hardwareId = binding_.read();
    const std::optional<QString> digest =
        hardwareId ? std::optional(bindingDigest(*hardwareId)) : std::nullopt;
    if (!stored || stored->isEmpty()) {
        QString id = generateId_();
        co_await preferences_.setString(deviceIdKey, id);
        if (digest)
            co_await preferences_.setString(bindingKey, *digest);
        co_return id;
    }
    if (!digest) {
        QString id = *stored;
        co_return id;
    }
    const std::optional<QString> storedBinding = preferences_.getString(bindingKey);
    if (storedBinding == digest) {
        QString id = *stored;
        co_return id;
    }
    if (!storedBinding) {
        // Made before ids were bound: the id stays and gains this machine's binding.
        co_await preferences_.setString(bindingKey, *digest);
        QString id = *stored;
        co_return id;
    }
    for (const QString& key : resetKeys_)
        co_await preferences_.remove(key);
    QString id = generateId_();
    co_await preferences_.setString(deviceIdKey, id);
    co_await preferences_.setString(bindingKey, *digest);
    co_return id;
}

} // namespace kestro
