#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "data/models/download_record.h"

namespace kestro {

class AppRouter;
struct DownloadManagerState;
class ProviderContainer;
class StoredDownloadManager;

// Plays finished downloads as local files: the queue is set to them (repeat off) starting at
// `startIndex`, held within the list, and the player opens on that item. An empty list plays
// nothing.
void playDownloads(ProviderContainer& registry, const std::vector<DownloadItem>& downloads,
                   const QString& directoryPath, int startIndex = 0);

// A question of the downloads pages (DownloadConfirmDialog.qml): Cancel, focused first,
// answers false; the confirm button true; dismissing it counts as false.
struct DownloadQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    bool dangerous = false;
    // An icon before the title ("warning", "delete"), empty for none.
    QString icon;
};
QCoro::Task<bool> askDownloadQuestion(AppRouter& router, DownloadQuestion question);

// A finished download's More menu: its one "Delete" entry, then the question, then the
// deletion; dismissing either deletes nothing.
QCoro::Task<> offerDownloadDelete(ProviderContainer& registry, DownloadItem download);

// The manager the pages act on; start-up provides it with the downloads.
StoredDownloadManager& downloadsOf(ProviderContainer& registry);
// Hands `apply` the manager's state now and each state it publishes while `receiver` lives.
void followDownloadStates(ProviderContainer& registry, QObject* receiver,
                          std::function<void(const DownloadManagerState&)> apply);

} // namespace kestro
