/*
 * Builds a PEM file of the platform's trust anchors and tracks whether playback may use it. The
 * first TLS decision starts a build: the folder is resolved on the UI loop, a worker gathers,
 * writes and re-reads the anchors, and the result comes back as a value that the UI loop stores.
 * Path answers then depend on that stored path, the rejected flag and the file still existing.
 * Builds and restores in flight are held as shared futures, so overlapping callers wait for the
 * same work.
 */
#include "domain/security/ca_bundle/ca_bundle_manager.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/security/ca_bundle/ca_bundle_store.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kCaBundleManagerTag = QStringLiteral("TLS");

// Carries the worker's result to the UI loop by value, so the worker never touches the manager's
// fields. Test problem, not path: when the written file fails to parse back, both are set.
struct BuiltBundle {
    QString pem;
    QString path;
    QString label;
    QString problem; // set when nothing was built
};

// Bundles of earlier runs whose trust store differed: the current one is named after its text.
void removeOtherBundles(const QString& directory, const QString& current) {
    // Directory listings give bare names, so the current path is cut to its file name for the
    // comparison. The pattern must match the whole name, so a temporary such as
    // ca-0123456789abcdef.pem.tmp-42-1700 is not listed and a write in progress keeps its file.
    const QString keep = QFileInfo(current).fileName();
    for (const QString& name :
         QDir(directory).entryList({QStringLiteral("ca-*.pem")}, QDir::Files | QDir::Hidden)) {
        if (name != keep)
            QFile::remove(QDir(directory).filePath(name));
    }
}

// Runs on the manager's worker thread.
BuiltBundle buildBundleFile(const CaBundleManager::TrustAnchorSource& anchors,
                            const QString& directory) {
    BuiltBundle built;
    try {
        // The platform lists its anchors in no fixed order and some twice (a file and its hashed
        // link): sorted and without repeats, an unchanged trust store gives the same bundle and
        // so the same file in every run.
        std::vector<QByteArray> pems;
        for (const QSslCertificate& certificate : anchors()) {
            if (!certificate.isNull())
                pems.push_back(certificate.toPem());
        }
        std::sort(pems.begin(), pems.end());
        // unique drops only neighbouring repeats, so it depends on the sort before it.
        pems.erase(std::unique(pems.begin(), pems.end()), pems.end());
        // Counted after repeats are gone, because the parse check below compares it with the
        // certificates in the file. Three anchors with one listed twice as a fourth entry give a
        // count of 3 and the label "3 trust anchors".
        const auto count = qsizetype(pems.size());
        if (count == 0) {
            built.problem = QStringLiteral("the platform has no trust anchors");
            return built;
        }
        for (const QByteArray& pem : pems)
            built.pem += QString::fromLatin1(pem);
        built.path = writeBundleFile(directory, built.pem);
        // A file the engine cannot read would only show at the first verified open.
        const QList<QSslCertificate> parsed = QSslCertificate::fromPath(
            built.path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (parsed.size() != count) {
            built.problem = QStringLiteral("the written bundle does not parse back");
            return built;
        }
        built.label = QStringLiteral("%1 trust anchors").arg(count);
        // Comes after the parse check, so a bundle that fails it does not cost the earlier files.
        removeOtherBundles(directory, built.path);
    } catch (const std::exception& e) {
        // Failures leave the worker as text in the result, so runBuild handles an exception and an
        // empty trust store in the same way.
        built.problem =
            currentExceptionTypeName() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return built;
}

} // namespace

QList<QSslCertificate> systemTrustAnchors() {
    return QSslConfiguration::systemCaCertificates();
}

CaBundleManager& CaBundleManager::instance() {
    // Lives for the process: playback may ask for the bundle until the very end.
    static CaBundleManager* manager = [] {
        // Never deleted, so the destructor does not run for this instance; the routine registered
        // below does the waiting instead.
        auto* created = new CaBundleManager(
            &systemTrustAnchors,
            []() -> QCoro::Task<QString> {
                const QString cache = co_await AppStorage::cacheRoot();
                co_return QDir(cache).filePath(QStringLiteral("ca_bundle"));
            },
            [] {
                // The reporter is a plain callback that returns nothing, so the reporting
                // coroutine is started on its own and markRejected does not wait for it.
                spawn(SecurityAnalytics::reportTlsCaBundleRejected(),
                      QStringLiteral("CaBundleManager"));
            });
        // A build still reading the trust store when the application ends would run into
        // OpenSSL's clean-up at exit: the application waits for it while it is torn down.
        qAddPostRoutine(&finishWorkAtExit);
        return created;
    }();
    return *manager;
}

CaBundleManager::CaBundleManager(TrustAnchorSource anchors, BundleDirectory directory,
                                 RejectionReporter reportRejected, CancellableTimerStarter timers)
    : anchors_(std::move(anchors)), directory_(std::move(directory)),
      reportRejected_(std::move(reportRejected)), timers_(orQtTimers(std::move(timers))),
      worker_(std::make_unique<QThreadPool>()) {
    // One thread means that queued builds cannot write or remove bundle files at the same time as
    // each other.
    worker_->setMaxThreadCount(1);
}

CaBundleManager::~CaBundleManager() {
    worker_->waitForDone();
}

void CaBundleManager::finishWorkAtExit() {
    // Registered only while the instance is being created, so this finds the existing manager and
    // does not create one during shutdown. It blocks until the worker is idle.
    instance().worker_->waitForDone();
}

QCoro::Task<> CaBundleManager::build() {
    startBuild();
    // The local copy keeps this caller on the build it joined, even if a later call puts a new one
    // into building_.
    const SharedFuture<void> building = building_;
    co_await building.wait();
}

void CaBundleManager::startBuild() {
    // Set before the outcome is known and never cleared, so usableBundlePathAfterBuild starts no
    // second build after a failure. An explicit build() call still can.
    buildStarted_ = true;
    if (!isBuilding())
        building_ = SharedFuture<void>::fromTask(runBuild());
}

bool CaBundleManager::isBuilding() const {
    return building_.isValid() && !building_.isFinished();
}

QCoro::Task<> CaBundleManager::runBuild() {
    QString directory;
    try {
        directory = co_await directory_();
    } catch (...) {
        fileLog().warning(kCaBundleManagerTag,
                          QStringLiteral("CA bundle not built: no cache folder (%1)")
                              .arg(currentExceptionTypeName()));
        co_return;
    }
    // The job gets its own copies of the source and the folder, so it holds no pointer to the
    // manager.
    const TrustAnchorSource anchors = anchors_;
    QFuture<BuiltBundle> work =
        runOnFuture(*worker_, [anchors, directory] { return buildBundleFile(anchors, directory); });
    const BuiltBundle built = co_await work;
    // Returning before the three assignments keeps text, path and label of the earlier bundle
    // together. They change only as a set, with no suspension between them.
    if (!built.problem.isEmpty()) {
        fileLog().warning(kCaBundleManagerTag,
                          QStringLiteral("CA bundle not built: ") + built.problem);
        co_return;
    }
    pem_ = built.pem;
    path_ = built.path;
    label_ = built.label;
    fileLog().info(kCaBundleManagerTag, QStringLiteral("CA bundle ready: ") + label_);
}

std::optional<QString> CaBundleManager::currentBundlePath() const {
    return path_;
}

std::optional<QString> CaBundleManager::usableBundlePath() const {
    // The file is looked up on each call because a cache folder can be emptied while the process
    // runs. A missing file gives nothing here, but path_ stays set so that restore can still write
    // it again.
    if (!path_ || rejected_ || !QFileInfo::exists(*path_))
        return std::nullopt;
    return path_;
}

QCoro::Task<std::optional<QString>> CaBundleManager::usableBundlePathAfterBuild() {
    if (!buildStarted_)
        startBuild();
    // Skipped when the build has already ended, so later calls answer without waiting, whether it
    // succeeded or failed.
    if (isBuilding()) {
        const SharedFuture<void> building = building_;
        try {
            QCoro::Task<> waiting = withTimeout(building.wait(), kBuildWait, timers_);
            co_await std::move(waiting);
        } catch (const TimeoutError&) {
            // The open goes ahead unverified; later opens find the finished bundle.
        }
    }
    co_return usableBundlePath();
}

QCoro::Task<bool> CaBundleManager::restore(QString path) {
    // Only the text of the current bundle is kept, so a path from an earlier build cannot be
    // restored and answers false.
    if (!pem_ || !path_ || path != *path_)
        co_return false;
    // The check above lets only the current path through, so callers who share a restore want the
    // same file.
    if (!restoring_.isValid() || restoring_.isFinished())
        restoring_ = SharedFuture<bool>::fromTask(runRestore(path));
    const SharedFuture<bool> restoring = restoring_;
    co_return co_await restoring.wait();
}

QCoro::Task<bool> CaBundleManager::runRestore(QString path) {
    try {
        const bool existed = QFileInfo::exists(path);
        const QString directory = QFileInfo(path).path();
        QCoro::Task<QString> writing = writeBundleAtomically(directory, *pem_);
        const QString written = co_await std::move(writing);
        if (!existed) {
            fileLog().info(
                kCaBundleManagerTag,
                QStringLiteral("CA bundle disappeared during playback; rewrote it in place"));
        }
        // The file name is derived from the text, so the same text in the same folder leads back
        // to the same path. Any other result means the caller's file was not rewritten.
        co_return written == path;
    } catch (...) {
        fileLog().warning(kCaBundleManagerTag, QStringLiteral("CA bundle restore failed: ") +
                                                   currentExceptionTypeName());
        co_return false;
    }
}

void CaBundleManager::markRejected(const QString& path) {
    // A late report about a replaced bundle is ignored, since it says nothing about the current
    // one. Once set, the flag also outlasts a rebuild, because runBuild does not clear it.
    if (rejected_ || !path_ || path != *path_)
        return;
    rejected_ = true;
    // Debian's FFmpeg verifies with GnuTLS, so that is the library that refused the file.
    fileLog().warning(kCaBundleManagerTag,
                      QStringLiteral("CA bundle rejected by gnutls (%1); playing unverified "
                                     "for the rest of this process")
                          .arg(label_));
    const QString event = QStringLiteral("rejected");
    if (reportedEvents_.contains(event))
        return;
    reportedEvents_.insert(event);
    if (reportRejected_)
        reportRejected_();
}

} // namespace kestro
