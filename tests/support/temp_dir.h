#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace kestro::test {

// A fresh private (0700) folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    QString path() const { return dir_.path(); }
    // The absolute path of `relative` below the folder; nothing is created.
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }
    // Creates `relative` (and its parents) as a folder and answers its path.
    QString makeDir(const QString& relative) const;
    // Writes `bytes` to `relative`, creating parent folders, and answers its path.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// Sets or unsets environment variables for a scope and puts every one back afterwards.
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard();

    void set(const char* name, const QByteArray& value);
    void set(const char* name, const QString& value) { set(name, value.toLocal8Bit()); }
    void unset(const char* name);

private:
    void remember(const char* name);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME at data/, config/ and cache/
// below `root`, so code that asks QStandardPaths never touches the real home.
class XdgEnvGuard {
public:
    explicit XdgEnvGuard(const QString& root);

    QString dataHome() const { return dataHome_; }
    QString configHome() const { return configHome_; }
    QString cacheHome() const { return cacheHome_; }
    // Where QStandardPaths puts the app's own folders for the app name "Kestro".
    QString appDataDir() const { return dataHome_ + QStringLiteral("/Kestro"); }
    QString appConfigDir() const { return configHome_ + QStringLiteral("/Kestro"); }
    QString appCacheDir() const { return cacheHome_ + QStringLiteral("/Kestro"); }

private:
    EnvGuard env_;
    QString dataHome_;
    QString configHome_;
    QString cacheHome_;
};

// Base fixture for tests that write files: a private folder, with the XDG folders inside it.
class TempDirTest : public ::testing::Test {
protected:
    TempDir temp;
    XdgEnvGuard xdg{temp.path()};
};

} // namespace kestro::test
