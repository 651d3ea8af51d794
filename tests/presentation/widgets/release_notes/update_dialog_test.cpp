/*
 * Checks the update dialog's model without a window. A test publishes a state through the scripted
 * notifier, the model turns it into title, body, buttons and back rule, and the test reads these
 * at once. Pressing a button or going back runs the other way, from the model to the notifier,
 * where the recorded calls show what was asked. Two tables cover the states and the buttons; the
 * other tests cover back, resume, progress and locale.
 */
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <vector>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/release_notes/scripted_update_notifier.h"
#include "presentation/widgets/release_notes/update_dialog_view_model.h"

namespace kestro {
namespace {

// Builds a state with a 3 MiB release with English and Chinese notes. Passing false for withInfo
// leaves the release out, as in a check that has found nothing or failed early.
ApkUpdateState stateOf(ApkUpdateStatus status, bool withInfo = true, bool mandatory = false) {
    ApkUpdateState state;
    state.status = status;
    if (withInfo)
        state.updateInfo = AndroidUpdateInfo{.version = QStringLiteral("2.1.0"), .apkSize = 3 * 1024 * 1024,
                                             .releaseNotes = {{"en", "# Notes"}, {"zh", "# 说明"}}};
    state.isMandatory = mandatory;
    return state;
}

// Makes the buttons easy to compare in one list: the order counts, and the primary button gets a
// star, as in "Later", "Install Now*".
QStringList labelsOf(const QVariantList& actions) {
    QStringList labels;
    for (const QVariant& action : actions) {
        const QVariantMap map = action.toMap();
        labels << map.value("label").toString() + (map.value("primary").toBool() ? "*" : "");
    }
    return labels;
}

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The model is connected before any state is published, so show() reaches it in every
        // test.
        model.setNotifier(&notifier);
    }
    // The model has taken the state in by the time this returns, so tests read it without running
    // an event loop.
    void show(ApkUpdateState state) { notifier.publish(std::move(state)); }

    // Declared before the model, so the model is destroyed first, while the notifier it was given
    // still exists.
    test::ScriptedUpdateNotifier notifier;
    UpdateDialogViewModel model;
};

TEST_F(UpdateDialogTest, EachStateHasItsTitleBodyAndButtons) {
    // The info flag decides between two retry buttons: after a failed install, a known release
    // gives "Retry download" and an unknown one plain "Retry".
    auto withError = [](ApkUpdateError error, bool info) {
        ApkUpdateState state = stateOf(ApkUpdateStatus::error, info);
        state.errorType = error;
        return state;
    };
    // Uses the same status as verifying a download; only the flag differs. Both look alike in this
    // table, but a refused back treats the install check differently.
    auto installCheck = [] {
        ApkUpdateState state = stateOf(ApkUpdateStatus::verifying);
        state.checkingBeforeInstall = true;
        return state;
    };
    const struct {
        const char* name;
        ApkUpdateState state;
        const char* title;
        const char* bodyKind;
        const char* bodyText;
        QStringList buttons;
        bool backAllowed;
    } cases[] = {
        {"an offer", stateOf(ApkUpdateStatus::available), "New version available: v2.1.0", "notes", "",
         {"Skip this version", "Remind me later", "Download Update*"}, true},
        {"a mandatory offer", stateOf(ApkUpdateStatus::available, true, true), "Update required",
         "notes", "", {"Download Update*"}, false},
        {"idle without an offer", stateOf(ApkUpdateStatus::idle, false), "Check for Updates", "", "",
         {"OK"}, true},
        {"checking", stateOf(ApkUpdateStatus::checking, false), "Check for Updates", "loading",
         "Loading...", {"OK"}, true},
        {"downloading", stateOf(ApkUpdateStatus::downloading), "New version available: v2.1.0",
         "progress", "", {"Cancel"}, false},
        {"verifying a download", stateOf(ApkUpdateStatus::verifying), "Verifying update…", "loading",
         "Verifying update…", {"Cancel"}, false},
        {"checking before the install", installCheck(), "Verifying update…", "loading",
         "Verifying update…", {"Cancel"}, false},
        {"downloaded", stateOf(ApkUpdateStatus::readyToInstall), "Update downloaded", "message",
         "Kestro v2.1.0 is ready to install.", {"Later", "Install Now*"}, true},
        {"downloaded and mandatory", stateOf(ApkUpdateStatus::readyToInstall, true, true),
         "Update downloaded", "message",
         "This update is required to keep using Kestro. Please install it to continue.",
         {"Install Now*"}, false},
        {"awaiting the permission", stateOf(ApkUpdateStatus::awaitingPermission),
         "Install permission required", "permission",
         "Please allow Kestro to install apps from unknown sources.", {"Later", "Grant Permission*"},
         true},
        {"offline", withError(ApkUpdateError::offline, false), "Failed to check for updates", "error",
         "No internet connection. Please check your network and try again.", {"Close", "Retry*"},
         true},
        {"an install failure", withError(ApkUpdateError::installFailed, true), "Download failed",
         "error", "Installation could not be started", {"Close", "Retry download*"}, true},
        {"an install failure without the release", withError(ApkUpdateError::installFailed, false),
         "Download failed", "error", "Installation could not be started", {"Close", "Retry*"}, true},
        {"a failed verification", withError(ApkUpdateError::integrityFailed, true),
         "The downloaded file failed verification", "error",
         "The downloaded file failed verification", {"Close", "Retry download*"}, true},
        {"a withdrawn update", withError(ApkUpdateError::withdrawn, true), "Update withdrawn", "error",
         "This version was withdrawn after it was downloaded, so it will not be installed. The "
         "downloaded package has been deleted.",
         {"Close", "Retry*"}, true},
        {"up to date", stateOf(ApkUpdateStatus::upToDate, false), "You're up to date!", "message",
         "Kestro v" KESTRO_VERSION " is the latest version.", {"OK"}, true},
    };
    // One model goes through all the cases in turn, so each case also checks that nothing is left
    // over from the state before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.state);
        EXPECT_EQ(model.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.bodyKind(), QLatin1String(c.bodyKind));
        // An empty bodyText in the table means that the text is not compared, not that it has to
        // be empty. The offers, for example, show notes and are checked by their body kind.
        if (*c.bodyText) {
            EXPECT_EQ(model.bodyText(), QString::fromUtf8(c.bodyText));
        }
        EXPECT_EQ(labelsOf(model.actions()), c.buttons);
        EXPECT_EQ(model.backAllowed(), c.backAllowed);
    }
}

TEST_F(UpdateDialogTest, ButtonsCallTheFlowAndTheClosingOnesClose) {
    // closes is the expected result of trigger(): true tells the dialog to close. An empty call
    // means that the button must not reach the notifier at all.
    const struct {
        ApkUpdateState state;
        const char* id;
        bool closes;
        const char* call;
    } cases[] = {
        {stateOf(ApkUpdateStatus::available), "skip", true, "skipCurrentVersion"},
        {stateOf(ApkUpdateStatus::available), "remindLater", true, "remindLater"},
        {stateOf(ApkUpdateStatus::available), "download", false, "downloadApk"},
        {stateOf(ApkUpdateStatus::downloading), "cancelDownload", false, "cancelDownload"},
        {stateOf(ApkUpdateStatus::readyToInstall), "later", true, "remindLater"},
        {stateOf(ApkUpdateStatus::readyToInstall), "install", false, "installApk"},
        {stateOf(ApkUpdateStatus::awaitingPermission), "resetLater", true, "reset"},
        {stateOf(ApkUpdateStatus::awaitingPermission), "grantPermission", false,
         "retryInstallAfterPermission"},
        {stateOf(ApkUpdateStatus::error), "check", false, "checkForUpdate"},
        {stateOf(ApkUpdateStatus::upToDate), "close", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared before the state is shown, so a call made by merely showing it would fail the
        // case too.
        notifier.calls.clear();
        show(c.state);
        bool offered = false;
        // The button has to be among the offered ones first; trigger() alone would not prove that
        // a user can reach it.
        for (const QVariant& action : model.actions())
            offered = offered || action.toMap().value("id").toString() == QLatin1String(c.id);
        EXPECT_TRUE(offered);
        EXPECT_EQ(model.trigger(QString::fromLatin1(c.id)), c.closes);
        EXPECT_EQ(notifier.calls, *c.call ? QStringList{c.call} : QStringList{});
    }
}

TEST_F(UpdateDialogTest, BackIsRefusedWhileTheUpdateMustGoOn) {
    show(stateOf(ApkUpdateStatus::downloading));
    // A refused back during a download leaves it running: nothing is recorded, not even a cancel.
    EXPECT_FALSE(model.requestBack());
    EXPECT_TRUE(notifier.calls.isEmpty());

    ApkUpdateState check = stateOf(ApkUpdateStatus::verifying);
    check.checkingBeforeInstall = true;
    show(check);
    EXPECT_FALSE(model.requestBack());
    // Nothing was recorded before this, so the whole list is the one cancel call.
    EXPECT_EQ(notifier.calls, QStringList{"cancelInstallCheck"})
        << "a refused back during the install check cancels the check";

    // The same offer refuses back when it is mandatory and allows it when it is not.
    show(stateOf(ApkUpdateStatus::available, true, true));
    EXPECT_FALSE(model.requestBack());
    show(stateOf(ApkUpdateStatus::available));
    EXPECT_TRUE(model.requestBack());

    // Drops the cancel call from above, so that the next comparison sees only what the resume
    // adds.
    notifier.calls.clear();
    show(stateOf(ApkUpdateStatus::awaitingPermission));
    model.applicationResumed();
    EXPECT_EQ(notifier.calls, QStringList{"retryInstallAfterPermission"})
        << "back from the permission screen the install goes on";
    show(stateOf(ApkUpdateStatus::readyToInstall));
    model.applicationResumed();
    // The count stays at the one call from before: a resume asks for the install again only while
    // the permission is awaited.
    EXPECT_EQ(notifier.calls.size(), 1);
}

TEST_F(UpdateDialogTest, TheProgressBlockFollowsTheDownload) {
    // The spy is created after SetUp has connected the model, so it counts only what show()
    // causes: one published state, one change signal.
    QSignalSpy changed(&model, &UpdateDialogViewModel::changed);
    ApkUpdateState state = stateOf(ApkUpdateStatus::downloading);
    // A second attempt changes the title to the retry text; with attempt 1 below, the same
    // download reads "Downloading...".
    state.downloadAttempt = 2;
    state.downloadProgress = 0.257;
    state.receivedBytes = 1024;
    state.totalBytes = 4096;
    show(state);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.progressTitle(), QStringLiteral("Connection lost, retrying…"));
    // The fraction is cut and not rounded: 0.257 gives 25.7 and shows 25, where rounding would
    // show 26.
    EXPECT_EQ(model.percent(), 25);
    EXPECT_EQ(model.progressSpoken(), QStringLiteral("Downloading, 25 percent complete"));
    // 1024 received bytes are 1.0 KB and 4096 are 4.0 KB, so one KB counts as 1024 bytes.
    EXPECT_EQ(model.progressDetail(), QStringLiteral("1.0 KB / 4.0 KB"));
    state.downloadAttempt = 1;
    show(state);
    EXPECT_EQ(model.progressTitle(), QStringLiteral("Downloading..."));
    // Downloading again has a title of its own, even though the attempt is still 1.
    state.status = ApkUpdateStatus::redownloading;
    show(state);
    EXPECT_EQ(model.progressTitle(), QStringLiteral("Re-downloading…"));

    show(stateOf(ApkUpdateStatus::available));
    EXPECT_EQ(model.notes(), QStringLiteral("# Notes"));
    // The size comes from the release info: 3 * 1024 * 1024 bytes are 3.0 MB.
    EXPECT_EQ(model.notesSize(), QStringLiteral("3.0 MB"));
    // No new state is published here: the model picks the notes by the current locale when they
    // are read. The locale belongs to a shared instance, so it is set back right after.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(model.notes(), QStringLiteral("# 说明"));
    LocaleSettings::instance().setLocale(AppLocale::en);

    EXPECT_TRUE(model.bodyHints().isEmpty());
    show(stateOf(ApkUpdateStatus::awaitingPermission));
    // The flag is set after the state was shown, so the hints must follow it without another
    // publish.
    model.setIsTV(true);
    EXPECT_EQ(model.bodyHints().size(), 2) << "a TV shows where its permission lies";
}

} // namespace
} // namespace kestro
