/*
 * Launches a child program and gathers its two output streams for tests to inspect. Environment
 * and working directory are only recorded until start(), which hands them to QProcess, so they
 * must be set before it. The waits poll predicates through processEventsUntil, and both output
 * getters go through drain(), which moves new bytes into buffers that last until the next start().
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <QDir>

#include "support/run_task.h"

namespace kestro::test {

QString kestroExecutablePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kestro"));
}

ChildProcess::ChildProcess(QString program)
    : program_(std::move(program)), environment_(QProcessEnvironment::systemEnvironment()),
      process_(std::make_unique<QProcess>()) {
    process_->setProcessChannelMode(QProcess::SeparateChannels);
}

ChildProcess::~ChildProcess() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        // The wait lets the killed child be reaped before QProcess itself is destroyed; it gives
        // up after five seconds.
        process_->waitForFinished(5000);
    }
}

void ChildProcess::useAppDirs(const QString& root) {
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
}

bool ChildProcess::start(const QStringList& arguments, std::chrono::milliseconds timeout) {
    // The override goes into a copy, so environment() keeps what the test set.
    QProcessEnvironment environment = environment_;
    environment.insert(QStringLiteral("KESTRO_LAN_DISCOVERY"), QStringLiteral("off"));
    process_->setProcessEnvironment(environment);
    if (!workingDirectory_.isEmpty())
        process_->setWorkingDirectory(workingDirectory_);
    stdout_.clear();
    stderr_.clear();
    process_->start(program_, arguments);
    return process_->waitForStarted(int(timeout.count()));
}

qint64 ChildProcess::pid() const {
    return process_->processId();
}

bool ChildProcess::isRunning() const {
    return process_->state() != QProcess::NotRunning;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    return processEventsUntil([this] { return !isRunning(); }, timeout);
}

bool ChildProcess::waitForStandardError(const QByteArray& needle,
                                        std::chrono::milliseconds timeout) {
    // The search covers the output since start(), so text that came before the call, or was split
    // across two reads, still matches.
    return processEventsUntil([&] { return standardError().contains(needle); }, timeout);
}

bool ChildProcess::waitForStandardOutput(const QByteArray& needle,
                                         std::chrono::milliseconds timeout) {
    return processEventsUntil([&] { return standardOutput().contains(needle); }, timeout);
}

void ChildProcess::terminate() {
    process_->terminate();
}
void ChildProcess::kill() {
    process_->kill();
}

bool ChildProcess::exitedNormally() const {
    // QProcess also reports NormalExit while a child runs, hence the first check. A nonzero exit
    // code still counts as normal.
    return !isRunning() && process_->exitStatus() == QProcess::NormalExit;
}

// Reading empties QProcess's own buffers, so the bytes are appended here; later calls would lose
// them otherwise.
void ChildProcess::drain() const {
    stdout_ += process_->readAllStandardOutput();
    stderr_ += process_->readAllStandardError();
}

QByteArray ChildProcess::standardOutput() const {
    drain();
    return stdout_;
}

QByteArray ChildProcess::standardError() const {
    drain();
    return stderr_;
}

} // namespace kestro::test
