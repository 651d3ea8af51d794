#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "data/models/tag_model.h"
#include "router/app_route.h"

namespace kestro {

class AppRouter;
class TagManager;

// The tag manager of the registry that `model` reads (see registryOf).
TagManager& tagManagerOf(const QObject* model);

// The tags whose name contains the query, ignoring case, in the given order; all of them for
// an empty query.
std::vector<TagModel> tagsMatchingQuery(const std::vector<TagModel>& tags, const QString& query);
// Some tag is named exactly the query, ignoring case.
bool hasTagNamed(const std::vector<TagModel>& tags, const QString& query);

// The bottom sheet that sets the tags of one media reference. Nothing is written before Done.
class TagSelectorSheet {
public:
    // Opens the sheet for the reference ("<source id>:<path or id>") under `title`: true when
    // it was saved with Done, none when it was dismissed.
    static QCoro::Task<std::optional<bool>> show(AppRouter& router, QString mediaRefId,
                                                 QString title);
};

// The selector sheet's state: the selection being edited (the reference's tags by name, then
// what was toggled on, in that order), the search query as typed, and the tag manager's tags.
class TagSelectorSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(QString mediaRefId READ mediaRefId WRITE setMediaRefId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY tagsChanged)
    // Maps of "id", "name" and "colorHex", one per tag matching the query; renewed only when
    // the tags or the query change, so a toggle keeps the chips (and the focus).
    Q_PROPERTY(QVariantList tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(bool hasAnyTag READ hasAnyTag NOTIFY tagsChanged)
    Q_PROPERTY(bool offersCreate READ offersCreate NOTIFY tagsChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY tagsChanged)
    Q_PROPERTY(QStringList selectedTagIds READ selectedTagIds NOTIFY changed)
    Q_PROPERTY(QString selectedCountText READ selectedCountText NOTIFY changed)

public:
    explicit TagSelectorSheetModel(QObject* parent = nullptr);

    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    const QString& mediaRefId() const { return mediaRefId_; }
    void setMediaRefId(const QString& id);
    bool loading() const { return loading_; }
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    QVariantList tags() const;
    bool hasAnyTag() const;
    bool offersCreate() const;
    QString createLabel() const;
    const QStringList& selectedTagIds() const { return selected_; }
    QString selectedCountText() const;

    // Follows the tag manager and reads the reference's current tags.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleTag(const QString& tagId);
    // Creates a tag named the query as typed, selects it and empties the query.
    Q_INVOKABLE void createFromQuery();
    Q_INVOKABLE void showCreateTagDialog();
    // Done: writes the selection and closes the sheet with true.
    Q_INVOKABLE void save();

    QCoro::Task<> loadCurrentTags();
    QCoro::Task<> createAndSelectTag(QString name);
    QCoro::Task<> saveTags();
    // The create dialog's hand-back.
    void selectCreatedTag(const QString& tagId);

signals:
    void changed();
    void tagsChanged();
    // The model emptied the query itself: the search field follows.
    void queryCleared();

private:
    const std::vector<TagModel>& allTags() const;

    QPointer<AppRoute> route_;
    QString mediaRefId_;
    bool loading_ = true;
    QString query_;
    QStringList selected_;
    bool started_ = false;
};

} // namespace kestro
