#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>

namespace kestro {

class FileLogService;

// Deletes the image cache index that versions before 1.0.20 kept in the app-support folder
// ("libCachedImageData.db" and its companions). Their cached files are left alone. Every
// launch repeats it, so a failed attempt is retried next time and a finished one finds
// nothing. Call on the UI thread.
class LegacyImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelayAfterFirstFrame{20'000};

    // The process's instance.
    static LegacyImageCache& instance();

    // `supportDirectory` answers the app-support folder (QStandardPaths::AppDataLocation when
    // empty); `log` defaults to the process's log service.
    explicit LegacyImageCache(std::function<QString()> supportDirectory = {},
                              std::chrono::milliseconds delay = kDelayAfterFirstFrame,
                              FileLogService* log = nullptr, QObject* parent = nullptr);

    // Runs the clean-up, unawaited, `delay` after the next frame is drawn. A second call
    // replaces a pending one.
    void scheduleAfterFirstFrame();
    // The root view calls this when a frame has been drawn.
    void frameDrawn();

    // Runs the clean-up now and answers the paths it deleted. Never throws: a failure is
    // logged, and the answer holds what was deleted before it.
    QCoro::Task<QStringList> remove();

signals:
    // A scheduled clean-up finished.
    void cleanedUp(const QStringList& deleted);

private:
    void cancelTimer();
    void timerFired();
    FileLogService& log() const;

    std::function<QString()> supportDirectory_;
    std::chrono::milliseconds delay_;
    FileLogService* log_;
    bool waitingForFrame_ = false;
    QPointer<QTimer> timer_;
};

} // namespace kestro
