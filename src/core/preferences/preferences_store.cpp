#include "core/preferences/preferences_store.h"

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/storage/private_files.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/clock.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>
#include <cstring>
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

// How many unreadable files are kept beside the preferences; older ones go.
constexpr int kKeptAsideFiles = 3;

struct LoadResult {
    std::map<QString, PreferenceValue> values;
    QString problem;
    QStringList skipped; // keys whose values could not be read
    // What the file held when something in it could not be read: kept aside before the first
    // write replaces it. Empty when nothing would be lost.
    QByteArray unreadable;
};

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The index just past the string that opens at `i`, or -1 when the input ends inside it.
qsizetype skipString(const QByteArray& text, qsizetype i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return -1;
}

// The index just past the value that starts at `i`, found by its brackets and quotes alone;
// -1 when the input ends first. Whether the value is well-formed is the parser's business.
qsizetype skipValue(const QByteArray& text, qsizetype i) {
    int depth = 0;
    const qsizetype start = i;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i);
            if (i < 0)
                return -1;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            ++i;
            --depth;
        } else if (depth == 0 && (c == ',' || isJsonSpace(c))) {
            break;
        } else {
            ++i;
        }
        if (depth == 0 && (c == '"' || c == '}' || c == ']'))
            break;
    }
    return depth == 0 && i > start ? i : -1;
}

// The members of a complete top-level object as raw key and value texts, without judging
// them; nothing when the text is no complete object (cut short, another kind of document).
std::optional<std::vector<std::pair<QByteArray, QByteArray>>> objectMembers(const QByteArray& text) {
    std::vector<std::pair<QByteArray, QByteArray>> members;
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isJsonSpace(text[i]))
            ++i;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    ++i;
    skipSpace();
    if (i < text.size() && text[i] == '}') {
        ++i;
    } else {
        for (;;) {
            if (i >= text.size() || text[i] != '"')
                return std::nullopt;
            const qsizetype keyEnd = skipString(text, i);
            if (keyEnd < 0)
                return std::nullopt;
            QByteArray key = text.mid(i, keyEnd - i);
            i = keyEnd;
            skipSpace();
            if (i >= text.size() || text[i] != ':')
                return std::nullopt;
            ++i;
            skipSpace();
            const qsizetype valueEnd = skipValue(text, i);
            if (valueEnd < 0)
                return std::nullopt;
            members.emplace_back(std::move(key), text.mid(i, valueEnd - i));
            i = valueEnd;
            skipSpace();
            if (i < text.size() && text[i] == ',') {
                ++i;
                skipSpace();
                continue;
            }
            if (i < text.size() && text[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    if (i != text.size())
        return std::nullopt;
    return members;
}

Json parseJson(const QByteArray& text) {
    return Json::parse(text.constData(), text.constData() + text.size(), nullptr,
                       /*allow_exceptions=*/false);
}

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
    const Json document = parseJson(bytes);
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            if (auto parsed = fromJson(value))
                result.values.emplace(QString::fromStdString(key), *parsed);
        }
        return result;
    }
    // One bad value (a byte that is not UTF-8, a number beyond a double) costs that value
    // only, as long as the object itself is whole.
    const auto members = objectMembers(bytes);
    if (!members) {
        result.problem = QStringLiteral("not a JSON object");
        if (!bytes.trimmed().isEmpty())
            result.unreadable = bytes;
        return result;
    }
    for (const auto& [rawKey, rawValue] : *members) {
        const Json key = parseJson(rawKey);
        const Json value = parseJson(rawValue);
        if (!key.is_string() || value.is_discarded()) {
            result.skipped << QString::fromUtf8(rawKey);
            continue;
        }
        if (auto parsed = fromJson(value))
            result.values.insert_or_assign(QString::fromStdString(key.get<std::string>()), *parsed);
    }
    result.unreadable = bytes;
    return result;
}

// Copies the bytes of an unreadable file beside it as "<name>.bad-<UTC time>", keeping the
// newest few; the reason when it could not.
QString keepAside(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".bad-");
    const QString stamp = QDateTime::fromMSecsSinceEpoch(
                              Clock::instance().now().microsSinceEpoch / 1000, Qt::UTC)
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString name = prefix + stamp;
    for (int n = 2; folder.exists(name); ++n)
        name = prefix + stamp + QStringLiteral("-%1").arg(n);
    QSaveFile copy(folder.filePath(name));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() ||
        !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !copy.commit()) {
        return copy.errorString();
    }
    QStringList kept = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
    while (kept.size() > kKeptAsideFiles)
        folder.remove(kept.takeFirst());
    return {};
}

QString save(const QString& path, const QByteArray& bytes) {
    QString ignored;
    makePrivateFolder(QFileInfo(path).absolutePath(), &ignored);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

// The bytes a character adds when the JSON dump escapes it: 1 for a quote, a backslash and
// the short forms of \b \t \n \f \r, 5 for another control character (\u00xx), else none.
constexpr std::array<unsigned char, 256> kJsonEscapeExtra = [] {
    std::array<unsigned char, 256> extra{};
    for (int c = 0; c < 0x20; ++c)
        extra[c] = 5;
    for (const char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'})
        extra[static_cast<unsigned char>(c)] = 1;
    return extra;
}();

// A text as the JSON dump writes it without ASCII escaping, quotes included. The dump's
// escaper decodes every byte; this one sizes the output first and copies, which a text of
// hundreds of kilobytes (the telemetry queue) needs on every write. UTF-8 from a QString is
// always valid, and no byte of a multi-byte sequence is escaped, so bytes go one by one.
void appendJsonText(QByteArray& out, const QByteArray& utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.constData());
    const qsizetype size = utf8.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < size; ++i)
        extra += kJsonEscapeExtra[in[i]];
    const qsizetype start = out.size();
    out.resize(start + size + extra + 2);
    char* o = out.data() + start;
    *o++ = '"';
    if (extra == 0) {
        std::memcpy(o, in, std::size_t(size));
        o += size;
    } else {
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char c = in[i];
            if (kJsonEscapeExtra[c] == 0) {
                *o++ = char(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case '\b':
                *o++ = 'b';
                break;
            case '\t':
                *o++ = 't';
                break;
            case '\n':
                *o++ = 'n';
                break;
            case '\f':
                *o++ = 'f';
                break;
            case '\r':
                *o++ = 'r';
                break;
            case '"':
            case '\\':
                *o++ = char(c);
                break;
            default:
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = kHex[c >> 4];
                *o++ = kHex[c & 0xF];
            }
        }
    }
    *o = '"';
}

// One member as the whole file's two-space dump writes it: `  "key": value`, a list's lines
// indented for their depth.
QByteArray encodedMember(const QString& key, const PreferenceValue& value) {
    if (const QString* text = std::get_if<QString>(&value)) {
        QByteArray member = "  ";
        appendJsonText(member, key.toUtf8());
        member += ": ";
        appendJsonText(member, text->toUtf8());
        return member;
    }
    Json single = Json::object();
    single[key.toStdString()] = toJson(value);
    const std::string dumped = single.dump(2);
    // Without the braces' lines, "{\n" and "\n}".
    return QByteArray(dumped.data() + 2, qsizetype(dumped.size()) - 4);
}

// The members joined as the dump of the whole object joins them.
template <typename Members> QByteArray serialise(const Members& values) {
    if (values.empty())
        return QByteArrayLiteral("{}");
    qsizetype size = 4;
    for (const auto& entry : values)
        size += entry.second.member.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    bytes += "{\n";
    bool first = true;
    for (const auto& entry : values) {
        if (!first)
            bytes += ",\n";
        first = false;
        bytes += entry.second.member;
    }
    bytes += "\n}";
    return bytes;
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
    QFuture<LoadResult> loading = runOnFuture(*pool, [path] { return load(path); });
    LoadResult loaded = co_await loading;
    if (!loaded.problem.isEmpty()) {
        debugConsole(
            QStringLiteral("[PreferencesStore] cannot read %1: %2").arg(path, loaded.problem));
    }
    if (!loaded.unreadable.isEmpty()) {
        const QString what = loaded.problem.isEmpty()
                                 ? QStringLiteral("values skipped: %1")
                                       .arg(loaded.skipped.join(QStringLiteral(", ")))
                                 : loaded.problem;
        fileLog().warning(QStringLiteral("PreferencesStore"),
                          QStringLiteral("cannot read all of %1 (%2); the file is kept aside as "
                                         "%3.bad-<time> before the first write")
                              .arg(path, what, QFileInfo(path).fileName()));
    }
    Values values;
    for (auto& [key, value] : loaded.values)
        values.emplace(key, Stored{value, encodedMember(key, value)});
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path, std::move(values)));
    store->writer_ = std::move(pool);
    store->unreadable_ = std::make_shared<QByteArray>(std::move(loaded.unreadable));
    co_return store;
}

PreferencesStore::PreferencesStore(QString path, Values values)
    : path_(std::move(path)), values_(values), onDisk_(std::move(values)) {}

PreferencesStore::~PreferencesStore() {
    *alive_ = false;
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
    return found->second.value;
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
        values_.insert_or_assign(key, Stored{*value, encodedMember(key, *value)});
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
    QFuture<QString> saving = runOnFuture(*writer_, [path, bytes, unreadable = unreadable_] {
        // Only the writer thread touches it: the copy is made once, before the first write.
        if (!unreadable->isEmpty()) {
            const QString failure = keepAside(path, *unreadable);
            if (!failure.isEmpty())
                return QStringLiteral("could not keep the unreadable file aside: %1").arg(failure);
            unreadable->clear();
        }
        return save(path, bytes);
    });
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
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<> laterTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(laterTurn);
    const QString failure = co_await saving;
    if (previous.isValid()) {
        QCoro::Task<> earlier = previous.wait();
        co_await std::move(earlier);
    }
    if (!*alive)
        co_return; // the file holds what the writer wrote; nobody is left to see the outcome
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
    QFuture<void> drained = runOnFuture(*writer_, [] {});
    co_await drained;
}

} // namespace kestro
