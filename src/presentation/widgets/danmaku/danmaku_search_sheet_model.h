#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/danmaku/danmaku_search_records.h"

namespace kestro {

class DanmakuNotifier;

// The comment search sheet's view model: the anime the comment servers found for a keyword with
// their episodes, and the binding of the item to the picked episode.
// A search keeps the results it had while it runs; a failure's text hides them until the next
// search answers.
class DanmakuSearchSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString mediaRefId MEMBER mediaRefId_ NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One entry per anime: "title", "subtitle" ("TV - 12 episodes") and "episodes" (their
    // titles).
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)

public:
    explicit DanmakuSearchSheetModel(QObject* parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    bool loading() const { return loading_; }
    QString error() const { return error_; }
    QVariantList results() const;

    // Searches for the trimmed text; nothing for a blank one. Each search's answer is applied
    // when it arrives.
    Q_INVOKABLE void search(const QString& text);
    // Binds the item to the episode; `bound` follows once the binding finished.
    Q_INVOKABLE void pick(int anime, int episode);

signals:
    void changed();
    void bound();

private:
    DanmakuNotifier* comments_ = nullptr;
    QString mediaRefId_;
    std::vector<DanmakuSearchAnime> results_;
    bool loading_ = false;
    QString error_;
};

} // namespace kestro
