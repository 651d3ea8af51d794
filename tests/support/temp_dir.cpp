/*
 * Gives tests a private folder and a way to change the environment for a while. The folder helpers
 * throw when they fail, so a test stops at the broken setup step instead of at a later, misleading
 * check. The environment part saves a variable's old state before each change and plays the saved
 * states back on destruction; the XDG guard is built on it and creates its three folders before
 * pointing the variables at them.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kestro::test {

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/kestro-test-XXXXXX")) {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder: " +
                                 dir_.errorString().toStdString());
    }
}

QString TempDir::makeDir(const QString& relative) const {
    const QString path = filePath(relative);
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    return path;
}

QString TempDir::writeFile(const QString& relative, const QByteArray& bytes) const {
    const QString path = filePath(relative);
    // The result is not tested here: if the parent folder is missing, the open below fails and
    // throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return path;
}

QByteArray TempDir::readFile(const QString& relative) const {
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return file.readAll();
}

EnvGuard::~EnvGuard() {
    // Newest first, so a variable set twice ends with its value from before the guard.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        // A variable that was set but empty is saved as an empty value and comes back that way;
        // only one that did not exist is unset.
        if (it->second) {
            qputenv(it->first.constData(), *it->second);
        } else {
            qunsetenv(it->first.constData());
        }
    }
}

void EnvGuard::remember(const char* name) {
    std::optional<QByteArray> previous;
    if (qEnvironmentVariableIsSet(name))
        previous = qgetenv(name);
    // Each change adds an entry, even for a name saved before. With A=1, setting 2 and then 3
    // saves 1 and 2; undoing in reverse puts back 2, then 1.
    saved_.emplace_back(QByteArray(name), std::move(previous));
}

void EnvGuard::set(const char* name, const QByteArray& value) {
    remember(name);
    qputenv(name, value);
}

void EnvGuard::unset(const char* name) {
    remember(name);
    qunsetenv(name);
}

XdgEnvGuard::XdgEnvGuard(const QString& root)
    : dataHome_(root + QStringLiteral("/data")), configHome_(root + QStringLiteral("/config")),
      cacheHome_(root + QStringLiteral("/cache")) {
    for (const QString* dir : {&dataHome_, &configHome_, &cacheHome_})
        QDir().mkpath(*dir);
    // encodeName gives the bytes Qt uses for file names, so the variable names the same folder
    // that mkpath created.
    env_.set("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    env_.set("XDG_CONFIG_HOME", QFile::encodeName(configHome_));
    env_.set("XDG_CACHE_HOME", QFile::encodeName(cacheHome_));
}

} // namespace kestro::test
