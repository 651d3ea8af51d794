#pragma once

#include <QCoroTask>
#include <QtGlobal>

namespace kestro {

class RemoteFlagsRuntime;

// Connects the remote-flags runtime to start-up and the app's lifecycle: reports each switch
// decision to release analytics, keeps this process's entry in the arms log, starts the runtime,
// and checks the flags again after the first frame and on resume.
struct RemoteSwitches {
    // The runtime taken at install; none before.
    RemoteFlagsRuntime* runtime = nullptr;
    // Wall-clock milliseconds at install: this process's key in the arms log.
    qint64 startMs = 0;

    static RemoteSwitches& instance();

    // Started by start-up without being awaited. The runtime's hooks may fire before it ends.
    // Never fails: a failed start is logged and the switches keep their compiled defaults.
    static QCoro::Task<> install();
    // A forced flags check, at the root view's first frame.
    static QCoro::Task<> checkAfterFirstFrame();
    // An ordinary flags check when the app returns to the foreground; does not wait.
    static void onResume();
};

} // namespace kestro
