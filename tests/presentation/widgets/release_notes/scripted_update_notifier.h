/*
 * Stands in for a real update flow: its actions do no work but append their name to calls, while
 * publish() replaces the state and emits stateChanged. A test sets a state, lets the dialog or its
 * model react, then compares calls with the expected names. Apart from publish(), nothing here
 * changes the state, so a recorded download stays without effect until the test publishes its
 * outcome.
 */
#pragma once

#include <QStringList>
#include <functional>

#include "domain/update/apk_update.h"

namespace kestro::test {

// An update flow that records the calls it gets and publishes the states a test sets.
class ScriptedUpdateNotifier : public ApkUpdateNotifier {
public:
    ApkUpdateState current;
    QStringList calls;
    bool skipped = false;
    bool autoCheck = true;
    // Runs inside checkForUpdate, before it returns: a test publishes the check's outcome here.
    std::function<void()> onCheck;

    // The state is replaced before the signal goes out, so a slot that reads state() sees the new
    // one.
    void publish(ApkUpdateState next) {
        current = std::move(next);
        emit stateChanged();
    }

    const ApkUpdateState& state() const override { return current; }
    QCoro::Task<> checkForUpdate() override {
        // The hook runs before the name is recorded, so calls does not yet hold this check while
        // the hook runs.
        if (onCheck)
            onCheck();
        return record("checkForUpdate");
    }
    QCoro::Task<> downloadApk() override { return record("downloadApk"); }
    void cancelDownload() override { calls << QStringLiteral("cancelDownload"); }
    QCoro::Task<bool> installApk() override { return recordBool("installApk"); }
    void cancelInstallCheck() override { calls << QStringLiteral("cancelInstallCheck"); }
    QCoro::Task<bool> retryInstallAfterPermission() override {
        return recordBool("retryInstallAfterPermission");
    }
    QCoro::Task<> remindLater() override { return record("remindLater"); }
    QCoro::Task<> skipCurrentVersion() override { return record("skipCurrentVersion"); }
    bool hasSkippedVersion() const override { return skipped; }
    QCoro::Task<> clearSkippedVersion() override {
        skipped = false;
        return record("clearSkippedVersion");
    }
    bool autoCheckEnabled() const override { return autoCheck; }
    QCoro::Task<> setAutoCheckEnabled(bool enabled) override {
        autoCheck = enabled;
        return record(enabled ? "setAutoCheckEnabled(true)" : "setAutoCheckEnabled(false)");
    }
    void reset() override { calls << QStringLiteral("reset"); }

private:
    // A QCoro task starts running when it is called, so the name is recorded even if the caller
    // never awaits the result.
    QCoro::Task<> record(const char* name) {
        calls << QString::fromLatin1(name);
        co_return;
    }
    QCoro::Task<bool> recordBool(const char* name) {
        calls << QString::fromLatin1(name);
        co_return true;
    }
};

} // namespace kestro::test
