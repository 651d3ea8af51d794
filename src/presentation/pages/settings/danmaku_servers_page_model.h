#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "domain/danmaku/danmaku_server_repository.h"
#include "presentation/pages/download/download_rows_model.h"

namespace kestro {

class ProviderContainer;

// The server of that id as the stream last published it, if it did.
std::optional<DanmakuServerEntry> shownDanmakuServer(ProviderContainer& container,
                                                     const QString& id);

// The comment-server list: every server of the repository's stream in its order, each row's
// title, subtitle and switch. A built-in only switches on and off; a user server opens its
// edit dialog and has a menu to switch it or delete it. The page keeps no copy of the list:
// every change shows when the stream publishes the table again.
class DanmakuServersPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "failed", "empty" or "list".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    // Rows of "key" (the server's id), "serverTitle", "serverSubtitle", "builtin" and
    // "serverEnabled", in the stream's order; a row that stays keeps its delegate and focus.
    Q_PROPERTY(kestro::DownloadRowsModel* servers READ servers CONSTANT)

public:
    explicit DanmakuServersPageModel(QObject* parent = nullptr);

    QString phase() const;
    DownloadRowsModel* servers() { return &rows_; }

    // Starts following the stream; the page calls it once it stands.
    Q_INVOKABLE void start();

    Q_INVOKABLE void addServer();
    // A built-in flips its switch; a user server opens its edit dialog.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void setEnabled(const QString& id, bool enabled);
    // A user server's menu: Disable or Enable, then Delete. A built-in has none.
    Q_INVOKABLE void showActions(const QString& id);
    Q_INVOKABLE void confirmDelete(const QString& id);

signals:
    void changed();

private:
    ProviderContainer& container() const;
    void refresh();
    QCoro::Task<> runActions(QString id);
    QCoro::Task<> runDelete(QString id);

    DownloadRowsModel rows_;
    bool started_ = false;
};

} // namespace kestro
