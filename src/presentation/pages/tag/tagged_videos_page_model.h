#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace kestro {

class ProviderContainer;
class TagFilterNotifier;
class TagHeatmap;

// A media reference id as the tagged videos page reads it: the source id before the first
// ":", the path after it (later ":" kept, empty without a ":"), the title after the path's last
// "/" (the whole path without one), and the part before that "/" as the subtitle.
struct TaggedMediaRef {
    QString sourceId;
    QString path;
    QString title;
    std::optional<QString> subtitle;
    bool hasColon = false;

    static TaggedMediaRef parse(const QString& mediaRefId);
};

// The tagged videos page: the tag filter it holds while it stands, the panel's tags with
// their counts, the cards' texts, playing a listed reference with the whole list queued, and
// the tag selector for one.
class TaggedVideosPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's "tagId": selected once the page has been drawn.
    Q_PROPERTY(QString tagId READ tagId WRITE setTagId NOTIFY changed)
    Q_PROPERTY(QStringList selectedTagIds READ selectedTagIds NOTIFY changed)
    Q_PROPERTY(bool matchAll READ matchAll NOTIFY changed)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resultsText READ resultsText NOTIFY changed)
    // Renewed only when the result's ids change, so the list keeps its rows otherwise.
    Q_PROPERTY(QStringList mediaIds READ mediaIds NOTIFY mediaIdsChanged)
    // Maps of "id", "name" and "colorHex": the selected tags that still exist, in order.
    Q_PROPERTY(QVariantList selectedTags READ selectedTags NOTIFY changed)
    // Maps of "id", "name", "colorHex" and "mediaCount": the panel's tags; empty while loading.
    Q_PROPERTY(QVariantList panelEntries READ panelEntries NOTIFY panelChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit TaggedVideosPageModel(QObject* parent = nullptr);
    ~TaggedVideosPageModel() override;

    const QString& tagId() const { return tagId_; }
    void setTagId(const QString& id);
    QStringList selectedTagIds() const;
    bool matchAll() const;
    bool isExpanded() const;
    bool isLoading() const;
    bool hasResult() const;
    QString resultsText() const;
    const QStringList& mediaIds() const { return mediaIds_; }
    QVariantList selectedTags() const;
    QVariantList panelEntries() const;
    bool refreshing() const { return refreshing_; }

    // Takes the filter; with a route tag, selects it after `page`'s next frame.
    Q_INVOKABLE void start(QQuickItem* page);
    Q_INVOKABLE void toggleTag(const QString& tagId);
    Q_INVOKABLE void removeTag(const QString& tagId);
    Q_INVOKABLE void setMatchAll(bool matchAll);
    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE void clearAllTags();
    Q_INVOKABLE void refresh();
    // "title", "subtitle" and, when the history has it above 0, "progress" and "progressText".
    Q_INVOKABLE QVariantMap cardOf(const QString& mediaRefId) const;
    Q_INVOKABLE void play(const QString& mediaRefId);
    Q_INVOKABLE void showTagSelector(const QString& mediaRefId);

    QCoro::Task<> playVideo(QString mediaRefId, QStringList list);

signals:
    void changed();
    void mediaIdsChanged();
    void panelChanged();

private:
    ProviderContainer& container() const;
    void follow();
    QCoro::Task<> selectRouteTagAfterFrame(QPointer<QQuickItem> page);
    QCoro::Task<> refreshNow();

    QString tagId_;
    std::shared_ptr<TagFilterNotifier> filter_;
    QPointer<TagHeatmap> heatmap_;
    QStringList mediaIds_;
    bool refreshing_ = false;
};

} // namespace kestro
