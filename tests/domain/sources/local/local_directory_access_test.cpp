/*
 * Checks how LocalDirectoryAccess turns what an injected picker coroutine does into a FolderPick
 * value. The helpers build pickers that answer or throw, and runTask drives the resulting task to
 * its end so that the outcome can be compared directly. No real folder dialog is opened. The
 * second test covers the permission answers and the text forms.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/sources/local/local_directory_access.h"
#include "support/run_task.h"
#include "toolkit/method_channel.h"

namespace kestro {
namespace {

using test::runTask;
using Picker = LocalDirectoryAccess::DirectoryPicker;

// The captured path lives in the closure, not in the coroutine frame, so the picker must outlive
// the task it returns.
Picker answering(std::optional<QString> path) {
    return [path]() -> QCoro::Task<std::optional<QString>> { co_return path; };
}

Picker failingWith(QString code, QString message) {
    return [code, message]() -> QCoro::Task<std::optional<QString>> {
        throw PlatformException(code, message);
        // Never reached, but it makes the lambda a coroutine: the exception then travels through
        // the returned task instead of leaving the call itself.
        co_return std::nullopt;
    };
}

TEST(LocalDirectoryAccessTest, PickerAnswersAndErrorsMapOntoFolderPicks) {
    struct Case {
        const char* name;
        Picker picker;
        FolderPick expected;
    };
    const Case cases[] = {
        {"a folder", answering(QStringLiteral("/media/films")), FolderPicked{"/media/films"}},
        {"nothing", answering(std::nullopt), FolderPickCancelled{false}},
        {"an empty path", answering(QString()), FolderPickCancelled{false}},
        {"no picker", failingWith("invalid_format_type", "no portal"),
         FolderPickFailed{FolderPickFailure::noPicker, QStringLiteral("no portal")}},
        {"no path", failingWith("unknown_path", "gone"),
         FolderPickFailed{FolderPickFailure::noPath, QStringLiteral("gone")}},
        {"already open", failingWith("already_active", "busy"), FolderPickCancelled{false}},
        {"another code", failingWith("boom", "it broke"),
         FolderPickFailed{FolderPickFailure::other, QStringLiteral("boom: it broke")}},
        {"another error",
         []() -> QCoro::Task<std::optional<QString>> {
             // This error has no code, so the expected text is the bare message, unlike "boom: it
             // broke" above.
             throw KestroError(QStringLiteral("portal crashed"));
             co_return std::nullopt;
         },
         FolderPickFailed{FolderPickFailure::other, QStringLiteral("portal crashed")}},
    };
    for (const Case& c : cases) {
        const LocalDirectoryAccess access(c.picker);
        EXPECT_EQ(runTask(access.pickFolder()), c.expected) << c.name;
    }
}

TEST(LocalDirectoryAccessTest, StorageNeedsNoPermissionAndResultsHaveTheirTextForms) {
    const LocalDirectoryAccess access(answering(std::nullopt));
    EXPECT_EQ(access.requiredPermission(), StoragePermissionKind::none);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(access.ensureStorageAccess(), (StorageAccess{true, StoragePermissionKind::none}));
    EXPECT_EQ(access.ensureStorageAccess().toString(), "StorageAccess(granted: true, kind: none)");
    EXPECT_EQ(FolderPicked{"/a"}.toString(), "FolderPicked(/a)");
    EXPECT_EQ(FolderPickCancelled{false}.toString(), "FolderPickCancelled(perhapsNoPicker: false)");
    EXPECT_EQ((FolderPickFailed{FolderPickFailure::noPath, QStringLiteral("gone")}.toString()),
              "FolderPickFailed(noPath, gone)");
}

} // namespace
} // namespace kestro
