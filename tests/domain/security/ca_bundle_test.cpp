/*
 * Tests the PEM bundle of certificate authorities in two layers. The store writes a text into a
 * file named after its hash; the manager gathers anchors from a callback, has the store write
 * them, and hands out the path while the file exists and has not been rejected. Most manager tests
 * feed it two certificate authorities made for the test and a folder in a temporary directory.
 * Where timing matters, a semaphore holds back the gathering and scripted timers stand for the
 * waiting time.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "domain/security/ca_bundle/ca_bundle_store.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "test_certificates.h"
#include "toolkit/async/spawn.h"

namespace kestro {
namespace {

using test::TestCertificateAuthority;

// Tells an untouched file from one written anew and renamed into place, which content alone cannot
// show. A failed stat marks the test as failed and returns 0 from the zeroed struct; ASSERT is not
// possible in a function that returns a value.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_ino;
}

// Hidden files are listed too, so a temporary file with a leading dot cannot go unnoticed.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(CaBundleStoreTest, TheFileIsNamedAfterItsContent) {
    // SHA-256("abc") begins ba7816bf8f01cfea.
    EXPECT_EQ(bundleFileNameFor(QStringLiteral("abc")), QStringLiteral("ca-ba7816bf8f01cfea.pem"));
    EXPECT_EQ(bundleFileNameFor(QStringLiteral("abc")), bundleFileNameFor(QStringLiteral("abc")));
    EXPECT_NE(bundleFileNameFor(QStringLiteral("abd")), bundleFileNameFor(QStringLiteral("abc")));
}

TEST(CaBundleStoreTest, WritesOnceAndRepairsADamagedFile) {
    test::TempDir temp;
    const QString dir = temp.filePath(QStringLiteral("cache/ca_bundle"));
    // The body is far too short for a real certificate: the store treats its input as plain text
    // and does not parse it.
    const QString text =
        QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    const QString path = test::runTask(writeBundleAtomically(dir, text));
    EXPECT_EQ(path, QDir(dir).filePath(bundleFileNameFor(text)));
    EXPECT_EQ(temp.readFile(QStringLiteral("cache/ca_bundle/") + bundleFileNameFor(text)),
              text.toUtf8());

    // Equal content is found and left alone: the same file, not a rewritten one.
    const ino_t inode = inodeOf(path);
    EXPECT_EQ(test::runTask(writeBundleAtomically(dir, text)), path);
    EXPECT_EQ(inodeOf(path), inode);

    // A damaged file of that name is replaced whole, leaving no temporary file behind.
    temp.writeFile(QStringLiteral("cache/ca_bundle/") + bundleFileNameFor(text), "garbage");
    // The name still matches the expected hash here, so the store has to compare what the file
    // holds and not merely find that it exists.
    EXPECT_EQ(test::runTask(writeBundleAtomically(dir, text)), path);
    EXPECT_EQ(temp.readFile(QStringLiteral("cache/ca_bundle/") + bundleFileNameFor(text)),
              text.toUtf8());
    EXPECT_EQ(filesIn(dir), QStringList{bundleFileNameFor(text)});

    // A folder that cannot be made fails the write.
    temp.writeFile(QStringLiteral("blocker"), "a file, not a folder");
    EXPECT_NE(test::runTaskFailure(writeBundleAtomically(temp.filePath("blocker/ca"), text)),
              nullptr);
}

// The certificates' PEM texts in order: a bundle holds them sorted.
QList<QByteArray> sortedPems(const QList<QSslCertificate>& certificates) {
    QList<QByteArray> pems;
    for (const QSslCertificate& certificate : certificates)
        pems.append(certificate.toPem());
    std::sort(pems.begin(), pems.end());
    return pems;
}

class CaBundleManagerTest : public ::testing::Test {
protected:
    // The path is copied into the closure. A coroutine lambda reads its captures from the closure
    // object and not from its own frame, so whoever holds this callback must keep it until the
    // task has finished.
    CaBundleManager::BundleDirectory directory() {
        const QString dir = temp.filePath(QStringLiteral("ca_bundle"));
        return [dir]() -> QCoro::Task<QString> { co_return dir; };
    }
    // Both roots are created with the fixture, so the tests can expect an exact count and exact
    // contents, whatever the machine itself has installed.
    QList<QSslCertificate> anchors() const {
        return {first.root().certificate(), second.root().certificate()};
    }

    test::TempDir temp;
    TestCertificateAuthority first{QStringLiteral("First Test CA")};
    TestCertificateAuthority second{QStringLiteral("Second Test CA")};
};

TEST_F(CaBundleManagerTest, BuildsABundleOfTheAnchorsThatParsesBack) {
    const QList<QSslCertificate> expected = anchors();
    CaBundleManager manager([expected] { return expected; }, directory());
    // Constructing the manager yields no path yet; it takes a build to get one.
    EXPECT_EQ(manager.usableBundlePath(), std::nullopt);
    test::runTask(manager.build());

    const std::optional<QString> path = manager.usableBundlePath();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QStringLiteral("ca-")));
    EXPECT_EQ(sortedPems(QSslCertificate::fromPath(*path)), sortedPems(expected));
    // The label counts the anchors in the bundle, here the two roots of the fixture.
    EXPECT_EQ(manager.currentLabel(), QStringLiteral("2 trust anchors"));
    // The file vanishing makes the bundle unusable until it is restored.
    ASSERT_TRUE(QFile::remove(*path));
    // The path is dropped although the manager has not been told of the loss, so usability depends
    // on the file being there at the time of the call.
    EXPECT_EQ(manager.usableBundlePath(), std::nullopt);
    EXPECT_TRUE(test::runTask(manager.restore(*path)));
    // The restored file gets the same path again, as the name follows from unchanged content.
    EXPECT_EQ(manager.usableBundlePath(), path);
    EXPECT_EQ(sortedPems(QSslCertificate::fromPath(*path)), sortedPems(expected));
}

TEST_F(CaBundleManagerTest, TheSameAnchorsInAnyOrderGiveOneFileAndEarlierBundlesGo) {
    const QList<QSslCertificate> list = anchors();
    // The first root is listed twice. The label and the parsed file both say two, so repeated
    // certificates are removed before the bundle is written.
    CaBundleManager listed([list] { return QList<QSslCertificate>{list[0], list[1], list[0]}; },
                           directory());
    test::runTask(listed.build());
    const std::optional<QString> path = listed.currentBundlePath();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(listed.currentLabel(), QStringLiteral("2 trust anchors"));
    EXPECT_EQ(QSslCertificate::fromPath(*path).size(), 2);

    // A later run lists them the other way round, beside a bundle of an older trust store.
    const QString folder = QFileInfo(*path).path();
    // Planted with the same name pattern as a bundle but a different hash, which makes it look
    // like the result of an earlier run. The next build has to remove it.
    QFile older(QDir(folder).filePath(QStringLiteral("ca-0123456789abcdef.pem")));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write(list[0].toPem());
    older.close();
    CaBundleManager reversed([list] { return QList<QSslCertificate>{list[1], list[0]}; },
                             directory());
    test::runTask(reversed.build());
    // Because the name is a hash of the content, an equal path means equal text: the order in
    // which the anchors were listed has no influence.
    EXPECT_EQ(reversed.currentBundlePath(), path);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(*path).fileName()});
}

TEST_F(CaBundleManagerTest, NoAnchorsOrAnUnwritableFolderLeaveNoBundle) {
    // A build with nothing to put in finishes normally and sets neither the current nor the usable
    // path.
    CaBundleManager empty([] { return QList<QSslCertificate>(); }, directory());
    test::runTask(empty.build());
    EXPECT_EQ(empty.usableBundlePath(), std::nullopt);
    EXPECT_EQ(empty.currentBundlePath(), std::nullopt);

    temp.writeFile(QStringLiteral("blocked"), "not a folder");
    const QString blocked = temp.filePath(QStringLiteral("blocked/ca_bundle"));
    const QList<QSslCertificate> list = anchors();
    // The parent of this folder is a plain file, so the folder cannot be made. The caller of
    // build() sees that only as a missing path.
    CaBundleManager unwritable([list] { return list; },
                               [blocked]() -> QCoro::Task<QString> { co_return blocked; });
    test::runTask(unwritable.build());
    EXPECT_EQ(unwritable.usableBundlePath(), std::nullopt);
}

TEST_F(CaBundleManagerTest, TheSystemTrustStoreGivesABundle) {
    // Uses the real anchors of the machine, so the result depends on where the test runs; more
    // than ten certificates are expected there.
    CaBundleManager manager(&systemTrustAnchors, directory());
    test::runTask(manager.build());
    const std::optional<QString> path = manager.usableBundlePath();
    ASSERT_TRUE(path.has_value()) << "no system trust anchors";
    EXPECT_GT(QSslCertificate::fromPath(*path).size(), 10);
}

TEST_F(CaBundleManagerTest, ADecisionWaitsBoundedForABuildInFlight) {
    // A quick build: the waiting decision gets the bundle.
    const QList<QSslCertificate> list = anchors();
    CaBundleManager quick(
        [list] {
            // Keeps the build going long enough for the check of isBuilding() and for the decision
            // below to find it unfinished.
            QThread::msleep(300);
            return list;
        },
        directory());
    spawn(quick.build(), QStringLiteral("test build"));
    EXPECT_TRUE(quick.isBuilding());
    EXPECT_TRUE(test::runTask(quick.usableBundlePathAfterBuild()).has_value());

    // A build that takes longer than the bound: the decision goes on without a bundle, and
    // later decisions find it once it is there.
    // The bound runs on scripted timers: it passes when the test says, not after real seconds.
    test::ScriptedClock clock;
    test::ScriptedTimers timers(clock);
    // Shared between the test and the callback, so the semaphore lives as long as either of them.
    auto release = std::make_shared<QSemaphore>();
    CaBundleManager slow(
        [list, release] {
            // Blocks until the test releases it. That works only because gathering happens on
            // another thread: on the test's own thread this call would stop the test before it
            // reached the release.
            release->acquire();
            return list;
        },
        directory(), {}, timers.starter());
    spawn(slow.build(), QStringLiteral("test build"));
    // The wait has to be under way before the clock moves, or advancing it would find no timer to
    // fire. Hence the task is started here and its result collected after the advance.
    const auto deciding = test::startTask(slow.usableBundlePathAfterBuild());
    timers.advance(CaBundleManager::kBuildWait);
    // The bound ends the waiting, not the build, which is still held by the semaphore at this
    // point.
    EXPECT_EQ(test::runTask(deciding.wait()), std::nullopt);
    release->release();
    // The end of the build reaches the manager through the event loop, so the test has to keep
    // processing events until it shows.
    EXPECT_TRUE(test::processEventsUntil([&] { return !slow.isBuilding(); }));
    EXPECT_TRUE(test::runTask(slow.usableBundlePathAfterBuild()).has_value());
}

TEST_F(CaBundleManagerTest, TheFirstDecisionBuildsTheBundleOnce) {
    const QList<QSslCertificate> list = anchors();
    // Atomic because the callback counts on another thread while the test reads the number here.
    auto gathered = std::make_shared<std::atomic<int>>(0);
    const auto counting = [list, gathered] {
        ++*gathered;
        return list;
    };

    // Nothing is gathered until a decision asks; that one gets the bundle, and later decisions
    // and builds share it.
    CaBundleManager manager(counting, directory());
    // Gives anything the constructor might have queued a chance to run, so that the zero below
    // means no build was started.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.isBuilding());
    EXPECT_EQ(*gathered, 0);
    EXPECT_TRUE(test::runTask(manager.usableBundlePathAfterBuild()).has_value());
    EXPECT_TRUE(test::runTask(manager.usableBundlePathAfterBuild()).has_value());
    EXPECT_EQ(*gathered, 1);

    // A build that found no anchors is not tried again at every decision.
    auto emptyTries = std::make_shared<std::atomic<int>>(0);
    CaBundleManager empty(
        [emptyTries] {
            ++*emptyTries;
            return QList<QSslCertificate>();
        },
        directory());
    // The first call builds and finds nothing; the second has to answer from that result. The
    // counter would read 2 if an empty outcome were taken for a build that had not happened yet.
    EXPECT_EQ(test::runTask(empty.usableBundlePathAfterBuild()), std::nullopt);
    EXPECT_EQ(test::runTask(empty.usableBundlePathAfterBuild()), std::nullopt);
    EXPECT_FALSE(empty.isBuilding());
    EXPECT_EQ(*emptyTries, 1);
}

TEST_F(CaBundleManagerTest, RestoreOnlyTouchesTheCurrentBundle) {
    const QList<QSslCertificate> list = anchors();
    CaBundleManager manager([list] { return list; }, directory());
    // Lies in the bundle folder and follows the name pattern, so a refusal can only come from the
    // path not being the current one.
    const QString elsewhere = temp.filePath(QStringLiteral("ca_bundle/ca-0000000000000000.pem"));
    // Before any build there is nothing to restore.
    EXPECT_FALSE(test::runTask(manager.restore(elsewhere)));
    test::runTask(manager.build());
    EXPECT_FALSE(test::runTask(manager.restore(elsewhere)));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));

    // Several reports of the missing file during one open share one rewrite.
    const QString path = *manager.currentBundlePath();
    ASSERT_TRUE(QFile::remove(path));
    bool firstDone = false;
    bool secondDone = false;
    // The closure is kept in a named variable because the coroutine reaches its references through
    // it after each suspension.
    auto both = [&]() -> QCoro::Task<> {
        // A QCoro task starts running when it is called, so both restores are in progress before
        // the first is awaited, and the second meets the rewrite of the first.
        QCoro::Task<bool> a = manager.restore(path);
        QCoro::Task<bool> b = manager.restore(path);
        firstDone = co_await std::move(a);
        secondDone = co_await std::move(b);
    };
    test::runTask(both());
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    // One file in the folder, hidden ones included: the two calls left neither a second copy nor a
    // temporary file.
    EXPECT_EQ(filesIn(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});
}

TEST_F(CaBundleManagerTest, ARejectionIsStickyAndReportedOnce) {
    const QList<QSslCertificate> list = anchors();
    // Declared before the manager, whose callback refers to it, so it outlives the manager.
    int reports = 0;
    CaBundleManager manager([list] { return list; }, directory(), [&reports] { ++reports; });
    test::runTask(manager.build());
    const QString path = *manager.currentBundlePath();

    // A report about a path that is not the current bundle is ignored: no rejection, no callback,
    // and the bundle stays in use.
    manager.markRejected(temp.filePath(QStringLiteral("other.pem")));
    EXPECT_FALSE(manager.isRejected());
    EXPECT_EQ(manager.usableBundlePath(), path);

    // The second report for the same path changes nothing, so the callback has run once.
    manager.markRejected(path);
    manager.markRejected(path);
    EXPECT_TRUE(manager.isRejected());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(manager.usableBundlePath(), std::nullopt);
    // The file stays; only its use ends for this process.
    EXPECT_TRUE(QFileInfo::exists(path));
    // Asking by way of the waiting call gives no way round the rejection either.
    EXPECT_EQ(test::runTask(manager.usableBundlePathAfterBuild()), std::nullopt);
}

} // namespace
} // namespace kestro
