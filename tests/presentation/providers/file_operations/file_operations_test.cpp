/*
 * Checks file operations from single batches up to the state shown to the user, and the selection
 * that supplies the paths. `ShareAdapter` scripts just the single-item operations, so the batch
 * loops, their counting and their texts come from the contract under test. The notifier looks up a
 * source's adapter, starts the batch there, and turns its progress, result or exception into
 * states and debug lines. The fixture collects both from the start of each test, and tests that
 * loop over cases clear what they compare.
 */
#include <QCoroTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/logging/debug_console.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/file_operation.h"
#include "domain/sources/file_system_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/file_operation_providers.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/stream_only_adapter.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

using namespace std::chrono_literals;

// Fakes live in a named namespace: the debug lines name the adapter's class.
namespace kestro::test {

// A file share whose single-item operations follow a script: targets that exist, items that
// fail with a given result, and items whose operation throws.
class ShareAdapter : public FileSystemAdapterBase, public FileOperationAdapter {
public:
    // Target paths for which `exists` answers yes. The fake never adds to it, so a finished copy
    // does not make its target exist.
    std::set<QString> existing;
    // Looked up by the path being copied, moved or deleted, never by the target.
    std::map<QString, FileOperationResult> failing;
    std::set<QString> throwing;
    // "copy a -> b", "move a -> b", "delete a", "exists b", in call order.
    std::vector<QString> calls;

    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<QString> getPlaybackUrl(QString path) override { co_return path; }
    QCoro::Task<> dispose() override { co_return; }
    QString sourceId() const override { return QStringLiteral("share"); }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString) override { co_return {}; }

    QCoro::Task<bool> exists(QString path) override {
        // Each operation is noted before its outcome is worked out, so a call that throws still
        // appears in the list.
        calls.push_back(QStringLiteral("exists ") + path);
        co_return existing.contains(path);
    }
    QCoro::Task<FileOperationResult> copyItem(QString sourcePath, QString targetPath) override {
        calls.push_back(QStringLiteral("copy %1 -> %2").arg(sourcePath, targetPath));
        co_return outcome(sourcePath);
    }
    QCoro::Task<FileOperationResult> moveItem(QString sourcePath, QString targetPath) override {
        calls.push_back(QStringLiteral("move %1 -> %2").arg(sourcePath, targetPath));
        co_return outcome(sourcePath);
    }
    QCoro::Task<FileOperationResult> deleteItem(QString path) override {
        calls.push_back(QStringLiteral("delete ") + path);
        co_return outcome(path);
    }
    // Leaves no entry in `calls`, unlike the other operations.
    QCoro::Task<FileOperationResult> createDirectory(QString path) override {
        co_return outcome(path);
    }

private:
    // Decides the outcome of one item: a path in `throwing` throws even if it also has a scripted
    // result, then a result in `failing` is returned as it stands, and anything else succeeds.
    FileOperationResult outcome(const QString& path) const {
        if (throwing.contains(path))
            throw KestroError(QStringLiteral("connection dropped at ") + path);
        auto found = failing.find(path);
        if (found != failing.end())
            return found->second;
        // The numbers are failed first, then succeeded: none failed and one done, which makes this
        // a success.
        return FileOperationResult::partial(std::nullopt, 0, 1);
    }
};

} // namespace kestro::test

using namespace kestro;
using namespace kestro::test;

namespace {

struct Progress {
    // Counts from 1, so the last report of a batch of three is 3 of 3.
    int index;
    int total;
    QString item;
    bool operator==(const Progress&) const = default;
};

// ---- the contract's batches

TEST(FileOperationContractTest, BatchesCountPerItemOutcomesWithTheirTexts) {
    enum Kind { copy, move, remove };
    struct Case {
        const char* name;
        Kind kind;
        QStringList paths;
        QString target;
        std::set<QString> existing;
        std::map<QString, FileOperationResult> failing;
        FileOperationResult expected;
        std::vector<Progress> progress;
        std::vector<QString> calls;
    };
    // The result of one failed item. The fields are success, error, error code, number succeeded
    // and number failed, which is also the order in the expected values below.
    const auto failed = [](std::optional<QString> error, std::optional<QString> code) {
        return FileOperationResult{false, std::move(error), std::move(code), 0, 1};
    };
    // In the first case a.mkv fails because its target exists, b.mkv is denied and c.mkv is
    // copied, giving 1 succeeded and 2 failed. The text "denied" does not survive; copying and
    // moving report a count instead. The target is checked right before each item, not for the
    // whole batch in advance. Deleting makes no such check, reports full paths where the others
    // report file names, and keeps an item's own error text only when the batch has a single item.
    const Case cases[] = {
        {"copy: an existing target fails without being copied",
         copy,
         {"/s/a.mkv", "/s/b.mkv", "/s/c.mkv"},
         "/dst",
         {"/dst/a.mkv"},
         {{"/s/b.mkv", failed("denied", std::nullopt)}},
         {false, QStringLiteral("Failed to copy 2 item(s)"), std::nullopt, 1, 2},
         {{1, 3, "a.mkv"}, {2, 3, "b.mkv"}, {3, 3, "c.mkv"}},
         {"exists /dst/a.mkv", "exists /dst/b.mkv", "copy /s/b.mkv -> /dst/b.mkv",
          "exists /dst/c.mkv", "copy /s/c.mkv -> /dst/c.mkv"}},
        {"copy: a target folder ending in a slash gets no second one",
         copy,
         {"/s/a.mkv"},
         "/dst/",
         {},
         {},
         {true, std::nullopt, std::nullopt, 1, 0},
         {{1, 1, "a.mkv"}},
         {"exists /dst/a.mkv", "copy /s/a.mkv -> /dst/a.mkv"}},
        {"move: every item moved",
         move,
         {"/s/a.mkv", "b.mkv"},
         "/dst",
         {},
         {},
         {true, std::nullopt, std::nullopt, 2, 0},
         {{1, 2, "a.mkv"}, {2, 2, "b.mkv"}},
         {"exists /dst/a.mkv", "move /s/a.mkv -> /dst/a.mkv", "exists /dst/b.mkv",
          "move b.mkv -> /dst/b.mkv"}},
        {"move: failures use the move text",
         move,
         {"/s/a.mkv"},
         "/dst",
         {"/dst/a.mkv"},
         {},
         {false, QStringLiteral("Failed to move 1 item(s)"), std::nullopt, 0, 1},
         {{1, 1, "a.mkv"}},
         {"exists /dst/a.mkv"}},
        {"delete: one item keeps its own error and code",
         remove,
         {"/s/a.mkv"},
         {},
         {},
         {{"/s/a.mkv", failed("File is in use", "busy")}},
         {false, QStringLiteral("File is in use"), QStringLiteral("busy"), 0, 1},
         {{1, 1, "/s/a.mkv"}},
         {"delete /s/a.mkv"}},
        {"delete: one item without an error text gets the count text",
         remove,
         {"/s/a.mkv"},
         {},
         {},
         {{"/s/a.mkv", failed(std::nullopt, std::nullopt)}},
         {false, QStringLiteral("Failed to delete 1 item(s)"), std::nullopt, 0, 1},
         {{1, 1, "/s/a.mkv"}},
         {"delete /s/a.mkv"}},
        {"delete: several items count, and the last failure's code wins",
         remove,
         {"/s/a.mkv", "/s/b.mkv", "/s/c.mkv"},
         {},
         {},
         {{"/s/a.mkv", failed("in use", "busy")}, {"/s/c.mkv", failed("denied", "access")}},
         {false, QStringLiteral("Failed to delete 2 item(s)"), QStringLiteral("access"), 1, 2},
         {{1, 3, "/s/a.mkv"}, {2, 3, "/s/b.mkv"}, {3, 3, "/s/c.mkv"}},
         {"delete /s/a.mkv", "delete /s/b.mkv", "delete /s/c.mkv"}},
        {"delete: nothing failed, no error and no code",
         remove,
         {"/s/a.mkv", "/s/b.mkv"},
         {},
         {},
         {},
         {true, std::nullopt, std::nullopt, 2, 0},
         {{1, 2, "/s/a.mkv"}, {2, 2, "/s/b.mkv"}},
         {"delete /s/a.mkv", "delete /s/b.mkv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new share for each case, so `calls` starts empty and the script of one case cannot
        // reach the next.
        ShareAdapter share;
        share.existing = c.existing;
        share.failing = c.failing;
        std::vector<Progress> progress;
        // Looks for the item's text inside the calls made so far, so no item name in a case may be
        // contained in another. For copies and moves this also rules out an earlier existence
        // check of the target, whose path ends in the same file name.
        auto onProgress = [&](int index, int total, const QString& item) {
            // Reported before the item is handled: no call has touched it yet.
            EXPECT_TRUE(std::none_of(share.calls.begin(), share.calls.end(),
                                     [&](const QString& call) { return call.contains(item); }))
                << item.toStdString();
            progress.push_back({index, total, item});
        };
        FileOperationResult result;
        if (c.kind == copy)
            result =
                runTask(share.copyItems(c.paths, c.target, ConflictResolution::skip, onProgress));
        else if (c.kind == move)
            result =
                runTask(share.moveItems(c.paths, c.target, ConflictResolution::skip, onProgress));
        else
            result = runTask(share.deleteItems(c.paths, onProgress));
        EXPECT_EQ(result, c.expected) << result.toString().toStdString();
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(share.calls, c.calls);
    }
}

TEST(FileOperationContractTest, AThrownItemFailureEndsTheBatchAndReachesTheCaller) {
    ShareAdapter share;
    // A returned failure is counted and the batch goes on, but an exception stops it: a.mkv stays
    // deleted, b.mkv was attempted, and c.mkv is never touched. No result is returned, so the
    // caller does not learn that one item succeeded.
    share.throwing = {QStringLiteral("/s/b.mkv")};
    const std::exception_ptr failure = runTaskFailure(share.deleteItems(
        {QStringLiteral("/s/a.mkv"), QStringLiteral("/s/b.mkv"), QStringLiteral("/s/c.mkv")}, {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(describeException(failure), QStringLiteral("connection dropped at /s/b.mkv"));
    EXPECT_EQ(share.calls, (std::vector<QString>{QStringLiteral("delete /s/a.mkv"),
                                                 QStringLiteral("delete /s/b.mkv")}));
}

TEST(FileOperationContractTest, ResultsHaveTheirNamedFormsAndTextForms) {
    // A failure made from a text alone counts as one failed item, with no code.
    const FileOperationResult failure = FileOperationResult::failure(QStringLiteral("nope"));
    EXPECT_EQ(failure, (FileOperationResult{false, QStringLiteral("nope"), std::nullopt, 0, 1}));
    EXPECT_EQ(failure.toString(),
              QStringLiteral(
                  "FileOperationResult.failure(error: nope, successCount: 0, failedCount: 1)"));

    // With no failed items the result is a success even though an error text was passed, and its
    // text form shows only the count.
    const FileOperationResult allDone = FileOperationResult::partial(QStringLiteral("x"), 0, 5);
    EXPECT_TRUE(allDone.success);
    EXPECT_EQ(allDone.toString(), QStringLiteral("FileOperationResult.success(count: 5)"));

    // Two failed and one succeeded, given in that order. One failed item is enough to make the
    // whole result a failure. The text form prints an absent error as "null" and leaves the code
    // out.
    const FileOperationResult some =
        FileOperationResult::partial(std::nullopt, 2, 1, QStringLiteral("busy"));
    EXPECT_FALSE(some.success);
    EXPECT_EQ(some.errorCode, QStringLiteral("busy"));
    EXPECT_EQ(some.toString(),
              QStringLiteral(
                  "FileOperationResult.failure(error: null, successCount: 1, failedCount: 2)"));
}

// ---- the notifier

class FileOperationNotifierTest : public ::testing::Test {
protected:
    // Registers one source that supports file operations, "smb1", and one that does not, "web1".
    // Reading the notifier here creates it, so the connection is in place before the first batch
    // and no state change is missed.
    void SetUp() override {
        manager->adapters[QStringLiteral("smb1")] = share;
        manager->adapters[QStringLiteral("web1")] = std::make_shared<StreamOnlyAdapter>();
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        QObject::connect(&notifier(), &NotifierBase::changed,
                         [this] { states.push_back(notifier().state()); });
    }

    FileOperationNotifier& notifier() { return container.read(fileOperationProvider); }

    enum Kind { copy, move, remove };
    // Runs one batch to its end on the event loop and returns its result. Note the order of the
    // arguments: `deleteItems` takes the paths before the source id, the other two take the source
    // id first.
    FileOperationResult run(Kind kind, const QString& sourceId, const QStringList& paths) {
        switch (kind) {
        case copy:
            return runTask(notifier().copyItems(sourceId, paths, QStringLiteral("/share/dst")));
        case move:
            return runTask(notifier().moveItems(sourceId, paths, QStringLiteral("/share/dst")));
        // Leaves the switch so that the delete below is the function's last return, and no path
        // ends without one.
        case remove:
            break;
        }
        return runTask(notifier().deleteItems(paths, sourceId));
    }

    static FileOperationType typeOf(Kind kind) {
        return kind == copy   ? FileOperationType::copy
               : kind == move ? FileOperationType::move
                              : FileOperationType::delete_;
    }

    const QStringList paths{QStringLiteral("/share/a.mkv"), QStringLiteral("/share/b.mkv")};
    std::shared_ptr<ShareAdapter> share = std::make_shared<ShareAdapter>();
    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    std::vector<QString> lines;
    // Sends the debug lines into `lines` for as long as the fixture lives. It has to be declared
    // after `lines`, so that it is destroyed before the vector its lambda writes to.
    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[this](const QString& line) { lines.push_back(line); }}};
    std::vector<FileOperationState> states;
    // Declared after the vectors and the sink, so it is destroyed before them and the notifier
    // never outlives what its signals and lines are written to.
    ProviderContainer container;
};

TEST_F(FileOperationNotifierTest, ASuccessfulBatchWritesItsLinesAndEndsWithTheResult) {
    struct Case {
        Kind kind;
        std::vector<QString> lines;
        QString lastItem;
    };
    // Copying and moving share their wording apart from the name of the call. Deleting has its
    // own: an extra line for the source manager, "Progress" and "Delete result" without the call's
    // name, and full paths where the others show file names.
    const Case cases[] = {
        {copy,
         {"[FileOperation] copyItems called: sourceId=smb1, sourcePaths=[/share/a.mkv, "
          "/share/b.mkv], targetDirectory=/share/dst",
          "[FileOperation] copyItems adapter: test::ShareAdapter",
          "[FileOperation] Calling adapter.copyItems...",
          "[FileOperation] copyItems progress: 1/2 - a.mkv",
          "[FileOperation] copyItems progress: 2/2 - b.mkv",
          "[FileOperation] copyItems result: success=true, error=null"},
         "b.mkv"},
        {move,
         {"[FileOperation] moveItems called: sourceId=smb1, sourcePaths=[/share/a.mkv, "
          "/share/b.mkv], targetDirectory=/share/dst",
          "[FileOperation] moveItems adapter: test::ShareAdapter",
          "[FileOperation] Calling adapter.moveItems...",
          "[FileOperation] moveItems progress: 1/2 - a.mkv",
          "[FileOperation] moveItems progress: 2/2 - b.mkv",
          "[FileOperation] moveItems result: success=true, error=null"},
         "b.mkv"},
        {remove,
         {"[FileOperation] deleteItems called: sourceId=smb1, paths=[/share/a.mkv, /share/b.mkv]",
          "[FileOperation] Got source manager", "[FileOperation] Got adapter: test::ShareAdapter",
          "[FileOperation] Calling adapter.deleteItems...",
          "[FileOperation] Progress: 1/2 - /share/a.mkv",
          "[FileOperation] Progress: 2/2 - /share/b.mkv",
          "[FileOperation] Delete result: success=true, error=null"},
         "/share/b.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Both vectors belong to the fixture and would keep growing; cleared, their indexes start
        // at this case. The notifier is not replaced, so it still holds the previous case's final
        // state when the next batch starts.
        lines.clear();
        states.clear();
        const FileOperationResult result = run(c.kind, QStringLiteral("smb1"), paths);
        EXPECT_EQ(result, (FileOperationResult{true, std::nullopt, std::nullopt, 2, 0}));
        EXPECT_EQ(lines, c.lines);

        // A fresh running state first, progress while running, then the outcome.
        ASSERT_EQ(states.size(), 4u);
        // Four states for two items: the start, one for each progress report, and the end. Only
        // three fields are set here, so comparing the whole state shows that the index, the item
        // and the result of the previous case were reset.
        FileOperationState fresh;
        fresh.isOperating = true;
        fresh.operation = typeOf(c.kind);
        fresh.totalCount = 2;
        EXPECT_EQ(states[0], fresh);
        EXPECT_TRUE(states[1].isOperating);
        EXPECT_EQ(states[1].currentIndex, 1);
        EXPECT_TRUE(states[2].isOperating);
        const FileOperationState& end = notifier().state();
        EXPECT_FALSE(end.isOperating);
        EXPECT_EQ(end.operation, typeOf(c.kind));
        // The end state keeps the last progress report, 2 of 2, and the last item, rather than
        // going back to an empty state.
        EXPECT_EQ(end.currentIndex, end.totalCount);
        EXPECT_EQ(end.currentItem, c.lastItem);
        EXPECT_EQ(end.result, result);
        EXPECT_EQ(end.error, std::nullopt);
    }
}

TEST_F(FileOperationNotifierTest, ASourceWithoutTheContractIsRefused) {
    struct Case {
        Kind kind;
        std::vector<QString> lines;
    };
    const Case cases[] = {
        {copy,
         {"[FileOperation] copyItems called: sourceId=web1, sourcePaths=[/share/a.mkv, "
          "/share/b.mkv], targetDirectory=/share/dst",
          "[FileOperation] copyItems adapter: test::StreamOnlyAdapter",
          "[FileOperation] copyItems: adapter does not support file operations"}},
        {move,
         {"[FileOperation] moveItems called: sourceId=web1, sourcePaths=[/share/a.mkv, "
          "/share/b.mkv], targetDirectory=/share/dst",
          "[FileOperation] moveItems adapter: test::StreamOnlyAdapter",
          "[FileOperation] moveItems: adapter does not support file operations"}},
        {remove,
         {"[FileOperation] deleteItems called: sourceId=web1, paths=[/share/a.mkv, /share/b.mkv]",
          "[FileOperation] Got source manager",
          "[FileOperation] Got adapter: test::StreamOnlyAdapter",
          "[FileOperation] Adapter does not support file operations!"}},
    };
    const QString refusal = QStringLiteral("Source does not support file operations");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        lines.clear();
        const FileOperationResult result = run(c.kind, QStringLiteral("web1"), paths);
        // The batch is refused as a whole, so the result counts 1 failure although two paths were
        // given.
        EXPECT_EQ(result, (FileOperationResult{false, refusal, std::nullopt, 0, 1}));
        EXPECT_EQ(lines, c.lines);
        const FileOperationState& end = notifier().state();
        EXPECT_FALSE(end.isOperating);
        EXPECT_EQ(end.result, result);
        EXPECT_EQ(end.error, refusal);
        // No item was reported, so the index never left zero. The expected lines likewise stop
        // before the one about calling the adapter.
        EXPECT_EQ(end.currentIndex, 0);
    }
}

TEST_F(FileOperationNotifierTest, FailuresOnTheWayBecomeFailureResultsAndNeverThrow) {
    // Makes the manager refuse this source for its credentials, a different exception type from
    // the one for an unknown source.
    manager->blocked[QStringLiteral("locked")] = CredentialStatus::needsReentry;
    // Only the second item throws, so the copy on "smb1" gets through a.mkv before it breaks off.
    share->throwing = {QStringLiteral("/share/b.mkv")};
    // Taken from the exception itself, so the test follows its wording instead of repeating it.
    const QString locked = QString::fromUtf8(
        CredentialsUnavailableException(QStringLiteral("locked"), CredentialStatus::needsReentry)
            .what());
    struct Case {
        Kind kind;
        QString sourceId;
        QString error;
        QString exceptionLine;
        // Carries the name of the exception's class. Copying and moving write "stack" in lower
        // case, deleting writes "Stack".
        QString stackLine;
    };
    const Case cases[] = {
        {copy, "nope", "Source not found: nope",
         "[FileOperation] copyItems exception: Source not found: nope",
         "[FileOperation] stack: KestroError"},
        {move, "nope", "Source not found: nope",
         "[FileOperation] moveItems exception: Source not found: nope",
         "[FileOperation] stack: KestroError"},
        {remove, "nope", "Source not found: nope",
         "[FileOperation] Exception: Source not found: nope", "[FileOperation] Stack: KestroError"},
        {remove, "locked", locked, "[FileOperation] Exception: " + locked,
         "[FileOperation] Stack: CredentialsUnavailableException"},
        {copy, "smb1", "connection dropped at /share/b.mkv",
         "[FileOperation] copyItems exception: connection dropped at /share/b.mkv",
         "[FileOperation] stack: KestroError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exceptionLine.toStdString());
        lines.clear();
        const FileOperationResult result = run(c.kind, c.sourceId, paths);
        // An exception discards the batch's own counts. In the last case a.mkv had already been
        // copied when b.mkv threw, yet the result says 0 succeeded and 1 failed.
        EXPECT_EQ(result, (FileOperationResult{false, c.error, std::nullopt, 0, 1}));
        // Just the last two lines are compared, because the ones before them depend on how far the
        // batch came: an unknown source stops at the lookup, the dropped connection after progress
        // was reported. The size is asserted first since the next line indexes from the end.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.exceptionLine);
        EXPECT_EQ(lines.back(), c.stackLine);
        const FileOperationState& end = notifier().state();
        EXPECT_FALSE(end.isOperating);
        EXPECT_EQ(end.result, result);
        EXPECT_EQ(end.error, c.error);
    }
}

TEST_F(FileOperationNotifierTest, APartialFailureShowsItsErrorInTheState) {
    // The first target already exists, so a.mkv fails and b.mkv is copied, giving one of each.
    share->existing = {QStringLiteral("/share/dst/a.mkv")};
    const FileOperationResult result = run(copy, QStringLiteral("smb1"), paths);
    EXPECT_EQ(result, (FileOperationResult{false, QStringLiteral("Failed to copy 1 item(s)"),
                                           std::nullopt, 1, 1}));
    EXPECT_EQ(lines.back(),
              QStringLiteral("[FileOperation] copyItems result: success=false, error=Failed to "
                             "copy 1 item(s)"));
    // The batch itself ended normally, yet the result's error text is copied into the state's own
    // error, the same field that exceptions and refusals fill.
    EXPECT_EQ(notifier().state().error, QStringLiteral("Failed to copy 1 item(s)"));
    EXPECT_FALSE(notifier().state().isOperating);

    // The next batch starts from a fresh state: the old error is gone.
    run(remove, QStringLiteral("smb1"), {QStringLiteral("/share/a.mkv")});
    // Deleting one item produces three states: the start, one progress report and the end. The
    // third from the back is therefore the fresh one.
    EXPECT_EQ(states[states.size() - 3].error, std::nullopt);
    EXPECT_EQ(notifier().state().error, std::nullopt);
}

TEST_F(FileOperationNotifierTest, DeletingOneItemIsABatchOfOne) {
    share->failing[QStringLiteral("/share/a.mkv")] =
        FileOperationResult{false, QStringLiteral("File is in use"), QStringLiteral("busy"), 0, 1};
    // Takes a single path and goes through `deleteItems`, as the debug line below shows. Being a
    // batch of one, it keeps the item's own error text and code instead of a count.
    const FileOperationResult result =
        runTask(notifier().deleteItem(QStringLiteral("/share/a.mkv"), QStringLiteral("smb1")));
    EXPECT_EQ(result, (FileOperationResult{false, QStringLiteral("File is in use"),
                                           QStringLiteral("busy"), 0, 1}));
    EXPECT_EQ(lines.front(), QStringLiteral("[FileOperation] deleteItems called: sourceId=smb1, "
                                            "paths=[/share/a.mkv]"));
    EXPECT_EQ(notifier().state().totalCount, 1);
    EXPECT_EQ(notifier().state().error, QStringLiteral("File is in use"));
}

// ---- selection

SourceItem entry(const char* path) {
    // The title is the part after the last slash, so "/a" gets the title "a".
    return SourceItem::fromFile(QString::fromUtf8(path).section(QLatin1Char('/'), -1),
                                QString::fromUtf8(path));
}

TEST(SelectionTest, SelectionModeToggleAndSelectAll) {
    SelectionNotifier selection;
    const SelectionState off;

    // Outside selection mode toggling and selecting all change nothing.
    selection.toggleSelection(QStringLiteral("/a"));
    selection.selectAll({entry("/a"), entry("/b")});
    EXPECT_EQ(selection.state(), off);

    // Entering takes the first path together with the source it belongs to, so the selection
    // starts with one item.
    selection.enterSelectionMode(QStringLiteral("/a"), QStringLiteral("smb1"));
    EXPECT_EQ(selection.state(),
              (SelectionState{true, {QStringLiteral("/a")}, QStringLiteral("smb1")}));
    selection.toggleSelection(QStringLiteral("/c"));
    selection.toggleSelection(QStringLiteral("/b"));
    // Paths stay in the order in which they were picked, "/a", "/c", "/b", and are not sorted.
    EXPECT_EQ(selection.state().selectedPaths,
              (QStringList{QStringLiteral("/a"), QStringLiteral("/c"), QStringLiteral("/b")}));
    EXPECT_EQ(selection.state().selectedCount(), 3);
    EXPECT_TRUE(selection.state().isSelected(QStringLiteral("/c")));
    // Toggling a selected path takes it out. Others remain, so selection mode and the source id
    // stay as they were.
    selection.toggleSelection(QStringLiteral("/c"));
    EXPECT_FALSE(selection.state().isSelected(QStringLiteral("/c")));
    EXPECT_EQ(selection.state().sourceId, QStringLiteral("smb1"));

    // Select all replaces the selection by the items' paths, in their order, once each.
    const std::vector<SourceItem> listing{entry("/x"), entry("/b"), entry("/x")};
    // The selection is "/a" and "/b" at this point, so "/x" is missing from it.
    EXPECT_FALSE(selection.isAllSelected(listing));
    selection.selectAll(listing);
    EXPECT_EQ(selection.state().selectedPaths,
              (QStringList{QStringLiteral("/x"), QStringLiteral("/b")}));
    // The listing has three items but two distinct paths, and selecting those two counts as all of
    // them. Comparing plain counts, 2 against 3, would give the wrong answer.
    EXPECT_TRUE(selection.isAllSelected(listing));
    // An empty listing is never fully selected, although no item in it is unselected.
    EXPECT_FALSE(selection.isAllSelected({}));
    EXPECT_TRUE(selection.state().isSelectionMode);

    // Removing the last path leaves selection mode altogether.
    selection.toggleSelection(QStringLiteral("/x"));
    selection.toggleSelection(QStringLiteral("/b"));
    // Comparing with a default state shows that the source id is cleared along with the mode and
    // the paths.
    EXPECT_EQ(selection.state(), off);

    // Leaving directly with a path still selected must end in the same default state as removing
    // the last path.
    selection.enterSelectionMode(QStringLiteral("/a"), QStringLiteral("smb1"));
    selection.exitSelectionMode();
    EXPECT_EQ(selection.state(), off);
}

} // namespace
