#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "data/models/download_record.h"
#include "domain/download/download_providers.h"
#include "domain/playback/player_media_item.h"

namespace kestro {

class AppRouter;
class ProviderContainer;

// The player's download dialogs (PlayerDownloadDialog.qml): "Downloading" follows its record
// through downloadStatusProvider while open (the given record while the provider has none),
// with Pause, Cancel and OK; "Downloaded" offers Delete, behind its own question, and OK.
class PlayerDownloadDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player's Download row")
    // "downloading" or "downloaded".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The progress with one decimal and "%".
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
public:
    PlayerDownloadDialogModel(ProviderContainer& registry, DownloadItem record, QString kind,
                              QObject* parent = nullptr);

    QString kind() const { return kind_; }
    QString title() const { return record_.title; }
    double progress() const { return record_.progress; }
    QString percentText() const;

    // Each answers once the manager has; the dialog closes itself after.
    Q_INVOKABLE void pause();
    Q_INVOKABLE void cancel();
    // Asks "Delete Download?", then deletes; the dialog closes only on a yes.
    Q_INVOKABLE void remove();

signals:
    void changed();
    // The dialog is done (pause, cancel or delete ended) and closes if it is still shown.
    void finished();

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);
    QCoro::Task<> confirmRemove();

    ProviderContainer& registry_;
    DownloadItem record_;
    QString kind_;
};

// The More menu's Download row for the item that plays: with two queued items or more the
// queue download sheet; otherwise its download is added when there is none (nothing when its
// source is gone), retried when it failed, resumed when paused, and shown in the downloading
// or downloaded dialog else. `snackBar` speaks only while the page still stands.
QCoro::Task<> handlePlayerDownloadTap(ProviderContainer& registry, PlayerMediaItem item,
                                      QPointer<QObject> page,
                                      std::function<void(QString)> snackBar);

} // namespace kestro
