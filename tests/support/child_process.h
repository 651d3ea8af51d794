#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace kestro::test {

// The built host executable: Kestro beside the test binaries in the build's bin/ folder.
QString kestroExecutablePath();

// Runs a program (by default the built Kestro) as a child with a controlled environment and
// captures what it writes. KESTRO_LAN_DISCOVERY is always "off", whatever the test sets, so
// no discovery probe leaves the machine. A child still running at destruction is killed.
class ChildProcess {
public:
    explicit ChildProcess(QString program = kestroExecutablePath());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts as this test's own environment (DISPLAY and PATH included).
    QProcessEnvironment& environment() { return environment_; }
    void setEnv(const QString& name, const QString& value) { environment_.insert(name, value); }
    void unsetEnv(const QString& name) { environment_.remove(name); }
    // Points the child's XDG data, config and cache folders below `root`.
    void useAppDirs(const QString& root);
    void setWorkingDirectory(const QString& dir) { workingDirectory_ = dir; }

    // Answers false (with the reason in errorString()) when the program cannot be started.
    bool start(const QStringList& arguments = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    qint64 pid() const;
    bool isRunning() const;
    // Wait while the event loop keeps turning, so in-process windows and servers stay live.
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool waitForStandardError(const QByteArray& needle,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForStandardOutput(const QByteArray& needle,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void terminate();
    void kill();

    int exitCode() const { return process_->exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_->exitStatus(); }
    bool exitedNormally() const; // finished by itself, without a signal
    // Everything the child has written so far.
    QByteArray standardOutput() const;
    QByteArray standardError() const;
    QString errorString() const { return process_->errorString(); }

private:
    void drain() const;

    QString program_;
    QString workingDirectory_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> process_;
    mutable QByteArray stdout_;
    mutable QByteArray stderr_;
};

} // namespace kestro::test
