#include "core/preferences/preferences_store.h"

#include "core/logging/debug_console.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;

Json toJson(const PreferenceValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<V, QStringList>) {
                Json list = Json::array();
                for (const auto& s : v)
                    list.push_back(s.toStdString());
                return list;
            } else {
                return v;
            }
        },
        value);
}

std::optional<PreferenceValue> fromJson(const Json& json) {
    if (json.is_boolean())
        return PreferenceValue(json.get<bool>());
    if (json.is_number_integer())
        return PreferenceValue(qint64(json.get<std::int64_t>()));
    if (json.is_number_float())
        return PreferenceValue(json.get<double>());
    if (json.is_string())
        return PreferenceValue(QString::fromStdString(json.get<std::string>()));
    if (json.is_array()) {
        QStringList list;
        for (const auto& item : json) {
            if (!item.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return PreferenceValue(list);
    }
    return std::nullopt;
}

struct LoadResult {
    std::map<QString, PreferenceValue> values;
    QString problem;
};

LoadResult load(const QString& path) {
    LoadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                      /*allow_exceptions=*/false);
    if (!document.is_object()) {
        result.problem = QStringLiteral("not a JSON object");
        return result;
    }
    for (const auto& [key, value] : document.items()) {
        if (auto parsed = fromJson(value))
            result.values.emplace(QString::fromStdString(key), *parsed);
    }
    return result;
}

QString save(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

QByteArray serialise(const std::map<QString, PreferenceValue>& values) {
    Json document = Json::object();
    for (const auto& [key, value] : values)
        document[key.toStdString()] = toJson(value);
    return QByteArray::fromStdString(document.dump(2));
}
} // namespace

QString PreferencesStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.json"));
}

SharedFuture<PreferencesStore*> PreferencesStore::shared() {
    static SharedFuture<PreferencesStore*> opening =
        SharedFuture<PreferencesStore*>::fromTask([]() -> QCoro::Task<PreferencesStore*> {
            // Lives for the process: every reader holds it until exit.
            auto store = co_await open(defaultPath());
            co_return store.release();
        }());
    return opening;
}

QCoro::Task<std::unique_ptr<PreferencesStore>> PreferencesStore::open(QString path) {
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(1);
    QFuture<LoadResult> loading = QtConcurrent::run(pool.get(), [path] { return load(path); });
    LoadResult loaded = co_await loading;
    if (!loaded.problem.isEmpty()) {
        debugConsole(
            QStringLiteral("[PreferencesStore] cannot read %1: %2").arg(path, loaded.problem));
    }
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path, std::move(loaded.values)));
    store->writer_ = std::move(pool);
    co_return store;
}

PreferencesStore::PreferencesStore(QString path, Values values)
    : path_(std::move(path)), values_(values), onDisk_(std::move(values)) {}

PreferencesStore::~PreferencesStore() {
    if (writer_)
        writer_->waitForDone();
}

bool PreferencesStore::containsKey(const QString& key) const {
    return values_.contains(key);
}

QStringList PreferencesStore::keys() const {
    QStringList result;
    for (const auto& entry : values_)
        result.append(entry.first);
    return result;
}

std::optional<PreferenceValue> PreferencesStore::get(const QString& key) const {
    auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

namespace {
template <typename T> std::optional<T> typed(const std::optional<PreferenceValue>& value) {
    if (!value)
        return std::nullopt;
    if (const T* v = std::get_if<T>(&*value))
        return *v;
    return std::nullopt;
}
} // namespace

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    return typed<bool>(get(key));
}
std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    return typed<qint64>(get(key));
}
std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    return typed<double>(get(key));
}
std::optional<QString> PreferencesStore::getString(const QString& key) const {
    return typed<QString>(get(key));
}
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
    return typed<QStringList>(get(key));
}

QCoro::Task<> PreferencesStore::setBool(const QString& key, bool value) {
    return write(key, PreferenceValue(value));
}
QCoro::Task<> PreferencesStore::setInt(const QString& key, qint64 value) {
    return write(key, PreferenceValue(value));
}
QCoro::Task<> PreferencesStore::setDouble(const QString& key, double value) {
    return write(key, PreferenceValue(value));
}
QCoro::Task<> PreferencesStore::setString(const QString& key, const QString& value) {
    return write(key, PreferenceValue(value));
}
QCoro::Task<> PreferencesStore::setStringList(const QString& key, const QStringList& value) {
    return write(key, PreferenceValue(value));
}
QCoro::Task<> PreferencesStore::remove(const QString& key) {
    return write(key, std::nullopt);
}

QCoro::Task<> PreferencesStore::clear() {
    values_.clear();
    for (auto& [key, generation] : generation_)
        generation = ++nextGeneration_;
    return writeSnapshot(std::nullopt);
}

QCoro::Task<> PreferencesStore::write(const QString& key, std::optional<PreferenceValue> value) {
    if (value) {
        values_[key] = *value;
    } else {
        values_.erase(key);
    }
    generation_[key] = ++nextGeneration_;
    return writeSnapshot(key);
}

QCoro::Task<> PreferencesStore::writeSnapshot(std::optional<QString> key) {
    // The snapshot is taken now, on the caller's thread, so the file always reflects the
    // calls in their order even though the write itself happens on the worker.
    const Values snapshot = values_;
    const qint64 generation = key ? generation_[*key] : nextGeneration_;
    const QString path = path_;
    const QByteArray bytes = serialise(snapshot);
    QFuture<QString> saving =
        QtConcurrent::run(writer_.get(), [path, bytes] { return save(path, bytes); });
    // Always settle on a later turn of the loop, in call order: a write that fails at once
    // must not roll its key back under the caller's feet before the call has returned.
    // Outcomes are handled in call order too: each waits for the call before it.
    const SharedFuture<void> previous = lastSettled_;
    SharedFuture<void>::Promise settled;
    lastSettled_ = settled.future();
    struct Settle {
        SharedFuture<void>::Promise promise;
        ~Settle() { promise.complete(); }
    } settleOnExit{settled};
    QCoro::Task<> laterTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(laterTurn);
    const QString failure = co_await saving;
    if (previous.isValid()) {
        QCoro::Task<> earlier = previous.wait();
        co_await std::move(earlier);
    }
    if (failure.isEmpty()) {
        onDisk_ = snapshot;
        co_return;
    }
    // Put back what the file holds, unless a later call has changed the key since.
    auto rollBack = [this](const QString& k) {
        auto disk = onDisk_.find(k);
        if (disk == onDisk_.end()) {
            values_.erase(k);
        } else {
            values_[k] = disk->second;
        }
    };
    if (key) {
        if (generation_[*key] == generation)
            rollBack(*key);
    } else if (generation == nextGeneration_) {
        values_ = onDisk_;
    }
    throw PreferencesWriteError(
        QStringLiteral("could not write preferences to %1: %2").arg(path, failure));
}

QCoro::Task<> PreferencesStore::settle() {
    QFuture<void> drained = QtConcurrent::run(writer_.get(), [] {});
    co_await drained;
}

} // namespace kestro
