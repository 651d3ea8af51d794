#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "domain/sources/discovery/discovered_server.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

class NetworkDiscoveryNotifier;
class ProviderContainer;

// A kind's form as the source pages load it: the module's QML file and its initial properties.
QVariantMap sourceFormView(const SourceForm& form);

// The add-source page's state: the type cards (the registry's kinds without WebDAV, then the
// playlist card), the LAN scan of the one discovery holder, which form a card opens, and the
// playlist the last card creates.
class AddSourcePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {sourceType, title, description}, in registration order, the playlist card last.
    Q_PROPERTY(QVariantList typeCards READ typeCards CONSTANT)
    // {name, host, port, serverType, serverInfo}, in the order found.
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(QStringList networkPrefixes READ networkPrefixes NOTIFY changed)

public:
    explicit AddSourcePageModel(QObject* parent = nullptr);
    // Leaving stops the scan; what it found stays in the holder.
    ~AddSourcePageModel() override;

    // The registry it reads the discovery holder, the playlists and the router from; the
    // running app's when none is set.
    void setContainer(ProviderContainer* container) { container_ = container; }

    QVariantList typeCards() const;
    QVariantList servers() const;
    bool isScanning() const;
    int progress() const;
    QStringList networkPrefixes() const;

    // After the first frame: reads the discovery holder once and starts a scan.
    Q_INVOKABLE void start();
    Q_INVOKABLE void rescan();
    // The form of a type card's kind, {url, properties, title}.
    Q_INVOKABLE QVariantMap typeForm(const QString& typeId) const;
    // The form of a discovered server's kind, prefilled with its address and name.
    Q_INVOKABLE QVariantMap serverForm(int index) const;
    // Creates the playlist of a trimmed name (false for a blank one, which the dialog keeps
    // open); then pops the page and shows the snack bar, or shows the red one on a failure.
    Q_INVOKABLE bool createPlaylist(const QString& name);
    // Columns and width-to-height ratio of the type grid: {columns, ratio, spacing}.
    Q_INVOKABLE QVariantMap gridLayout(qreal windowWidth, qreal windowHeight) const;

signals:
    void changed();

private:
    ProviderContainer& container() const;

    ProviderContainer* container_ = nullptr;
    std::shared_ptr<NetworkDiscoveryNotifier> discovery_;
    // Cleared when the page goes: a playlist created later touches nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The edit-source page's state: the source of its id, loaded once (the manager waits a short
// while for the vault), then the kind's form over it and the banner of a credential problem.
class EditSourcePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The source's id; set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Empty unless the load failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {url, properties} of the kind's form, empty until loaded.
    Q_PROPERTY(QVariantMap form READ form NOTIFY changed)
    // Empty without a credential problem.
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)

public:
    explicit EditSourcePageModel(QObject* parent = nullptr);
    ~EditSourcePageModel() override;

    void setContainer(ProviderContainer* container) { container_ = container; }

    bool loading() const { return loading_; }
    QString errorText() const { return errorText_; }
    QString title() const;
    QVariantMap form() const;
    QString bannerText() const;

    Q_INVOKABLE void start();

signals:
    void changed();

private:
    ProviderContainer& container() const;

    ProviderContainer* container_ = nullptr;
    QString sourceId_;
    bool loading_ = true;
    QString errorText_;
    std::optional<MediaSource> source_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The display name and description of a kind in the add-source grid.
QString sourceTypeTitle(const QString& typeId);
QString sourceTypeDescription(const QString& typeId);

} // namespace kestro
