#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qqmlintegration.h>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/sources/credentials_unavailable_exception.h"

namespace kestro {

class ProviderContainer;

// The members of one box set of a media server; every member opens its detail page. Without
// a title from the route, the collection's own name is looked up once.
class SourceCollectionPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(QString collectionId MEMBER collectionId_ NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasCredentialFailure READ hasCredentialFailure NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    explicit SourceCollectionPageModel(QObject* parent = nullptr);

    void setContainer(ProviderContainer* container) { container_ = container; }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    bool isLoading() const { return isLoading_; }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasCredentialFailure() const { return credentialFailure_.has_value(); }
    QString credentialStatus() const;
    const std::vector<MediaItem>& items() const { return items_; }
    QVariantList cards() const;

    Q_INVOKABLE void start() { loadData(); }
    Q_INVOKABLE void loadData();
    QCoro::Task<> load();
    Q_INVOKABLE void openItem(int index);
    // The grid's columns and cells on a screen this wide: the library page's.
    Q_INVOKABLE QVariantMap gridLayout(qreal screenWidth) const;

signals:
    void changed();

private:
    ProviderContainer& container() const;

    ProviderContainer* container_ = nullptr;
    QString sourceId_;
    QString collectionId_;
    QString title_;
    bool isLoading_ = true;
    std::optional<QString> errorText_;
    std::optional<CredentialsUnavailableException> credentialFailure_;
    std::vector<MediaItem> items_;
    // A newer load makes an older one's answer stale, whichever finishes last.
    quint64 generation_ = 0;
};

} // namespace kestro
