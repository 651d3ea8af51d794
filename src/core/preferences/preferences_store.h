#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// A write to the preferences file failed; the store keeps the value it had on disk.
class PreferencesWriteError : public KestroError {
public:
    using KestroError::KestroError;
};

using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// The key-value preferences store: typed values in a JSON file written atomically.
// Reads answer from memory at once. Writes update memory, then are applied to the file in
// call order on a worker thread; the returned task fails with PreferencesWriteError when the
// file could not be written, and the key goes back to its value on disk.
class PreferencesStore {
public:
    // The process's one store, opened on the first call; every caller shares that opening.
    static SharedFuture<PreferencesStore*> shared();
    // The path the shared store uses: preferences.json in the app's config folder.
    static QString defaultPath();

    // Opens a store on its own file (tests, tools). An absent file is simply empty. A file that
    // is no complete JSON object opens empty; in one that is, a value that cannot be read (a
    // byte that is not UTF-8, a number beyond a double) is skipped. Either way the log gets a
    // warning and the file's bytes are kept beside it as "<name>.bad-<UTC time>" (the newest
    // three) before the first write replaces it; that write fails if the copy cannot be made.
    static QCoro::Task<std::unique_ptr<PreferencesStore>> open(QString path);

    ~PreferencesStore();

    const QString& path() const { return path_; }

    bool containsKey(const QString& key) const;
    QStringList keys() const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<PreferenceValue> get(const QString& key) const;

    QCoro::Task<> setBool(const QString& key, bool value);
    QCoro::Task<> setInt(const QString& key, qint64 value);
    QCoro::Task<> setDouble(const QString& key, double value);
    QCoro::Task<> setString(const QString& key, const QString& value);
    QCoro::Task<> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<> remove(const QString& key);
    QCoro::Task<> clear();

    // Resolves when every write issued so far has reached the file (or failed).
    QCoro::Task<> settle();

private:
    // A value with its member as the file writes it, so that a write encodes only its own key.
    struct Stored {
        PreferenceValue value;
        QByteArray member;
    };
    using Values = std::map<QString, Stored>;
    explicit PreferencesStore(QString path, Values values);
    QCoro::Task<> write(const QString& key, std::optional<PreferenceValue> value);
    QCoro::Task<> writeSnapshot(std::optional<QString> key);

    QString path_;
    Values values_;                        // what readers see
    Values onDisk_;                        // what the file holds, for rolling back a failed write
    std::unique_ptr<QThreadPool> writer_;  // one thread: writes reach the file in call order
    std::map<QString, qint64> generation_; // per key, so a rollback never undoes a later write
    qint64 nextGeneration_ = 0;
    SharedFuture<void> lastSettled_; // the newest write's outcome, once it has been handled
    // An unreadable file's bytes, until the writer has kept them aside; only the writer reads it.
    std::shared_ptr<QByteArray> unreadable_;
    // False once the store is gone: a write's outcome can arrive on a later turn of the loop.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
