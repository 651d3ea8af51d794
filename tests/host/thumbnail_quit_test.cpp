// Kestro quit while its thumbnail worker is stopped mid-work: the exit kills the worker that
// cannot answer and ends within its bounds, leaving no worker and no engine marker behind.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/models/local_config.h"
#include "data/models/media_source.h"
#include "support/child_process.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/x_keyboard.h"
#include "support/x_window_helper.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The kestro-thumbnail-worker processes whose parent is `parent`.
std::vector<pid_t> thumbnailWorkersOf(qint64 parent) {
    std::vector<pid_t> workers;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …": the name may hold spaces, the fields after it do not.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (fields.size() > 1 && fields[1].toLongLong() == parent &&
            exe.endsWith(QStringLiteral("/kestro-thumbnail-worker")))
            workers.push_back(pid);
    }
    return workers;
}

bool workerProcessLives(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // A zombie has ended; only its parent's reaping is left.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

class ThumbnailQuitTest : public TempDirTest {
protected:
    void SetUp() override { kestro.useAppDirs(temp.path()); }
    // The marker files a grab in progress keeps in the cache's "thumb_engine" folder.
    QStringList engineMarkers() const {
        QStringList markers;
        QDirIterator found(temp.path(), QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString file = found.next();
            if (file.contains(QStringLiteral("/thumb_engine/")))
                markers << file;
        }
        return markers;
    }
    ChildProcess kestro;
};

TEST_F(ThumbnailQuitTest, QuitWhileTheWorkerIsStoppedEndsInBoundsAndLeavesNoWorkerOrMarker) {
    XKeyboard keyboard;
    if (!keyboard.usable())
        GTEST_SKIP() << "no XTEST on this display";
    const QString clips = temp.filePath(QStringLiteral("clips"));
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv", "e.mkv", "f.mkv"})
        ClipMaker(clips).make(ClipPlan{.size = {640, 360}}, QString::fromLatin1(name));
    {
        // The folder as the library's only source: its card leads the home grid with the focus.
        ScopedInstance<AppStorageResolution> fresh{AppStorageResolution{}};
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(runTask(AppStorage::databaseFile()));
        MediaSource source = MediaSource::local(LocalConfig{clips, std::nullopt}, QStringLiteral("Clips"));
        const Timestamp now = Timestamp::fromMicros(1'705'312'810'000'000, true);
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            source.id, QStringLiteral("Clips"), QStringLiteral("local"),
            QString::fromStdString(source.config.dump()), now, now)));
    }

    ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
    ASSERT_TRUE(kestro.waitForStandardError("[Startup] first frame of the root view", 30s))
        << kestro.standardError().constData();
    XWindowHelper x;
    const auto window = x.waitForPid(kestro.pid(), 10s);
    ASSERT_TRUE(window.has_value());

    // Select on the source card opens its folder, whose clips go to the thumbnail workers; they
    // are stopped once one of them has a grab under way (its marker written), past its start. A
    // grab takes a few tens of milliseconds, so the workers are stopped before each look and let
    // go again until one is caught in a grab.
    keyboard.focus(*window);
    keyboard.key(XK_Return, true);
    keyboard.key(XK_Return, false);
    std::vector<pid_t> workers;
    const auto signalWorkers = [&workers](int signal) {
        for (const pid_t worker : workers)
            ::kill(worker, signal);
    };
    const bool working = processEventsUntil(
        [&] {
            workers = thumbnailWorkersOf(kestro.pid());
            if (workers.empty())
                return false;
            signalWorkers(SIGSTOP);
            if (!engineMarkers().isEmpty())
                return true;
            signalWorkers(SIGCONT);
            return false;
        },
        30s);
    ASSERT_TRUE(working) << kestro.standardError().constData();

    QElapsedTimer quitting;
    quitting.start();
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(kestro.waitForExit(20s));
    const qint64 quitMs = quitting.elapsed();
    EXPECT_TRUE(kestro.exitedNormally());
    EXPECT_EQ(kestro.exitCode(), 0) << kestro.standardError().constData();
    // The workers' handler waits 1 s; the quit's other steps take their share beside it.
    EXPECT_LT(quitMs, 5000) << kestro.standardError().constData();

    for (const pid_t worker : workers)
        EXPECT_TRUE(processEventsUntil([&] { return !workerProcessLives(worker); }, 5s)) << worker;
    EXPECT_TRUE(engineMarkers().isEmpty()) << engineMarkers().join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace kestro::test
