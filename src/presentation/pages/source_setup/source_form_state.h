#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "data/models/media_source.h"

namespace kestro {

class AppRouter;
class ProviderContainer;
class SourceManager;
class WebDavSourceFormModel;
class SmbSourceFormModel;
class M3u8SourceFormModel;
class LocalSourceFormModel;

// The router of the QML engine that made `view`, else the registry's; nullptr without either.
AppRouter* routerOfView(const QObject* view, ProviderContainer& container);
// A floating snack bar on that router, red for an error.
void showViewSnack(const QObject* view, ProviderContainer& container, const QString& text,
                   bool error);

// The QML side of the WebDAV, SMB, IPTV and local folder forms. Once the form has set its arguments, start()
// makes the kind's view model over the app's source manager; QML reads the model's own
// properties through `model` and the plain fields by name through `fields`. It starts when its
// component is complete, before any Component.onCompleted of the form runs. A save reloads the
// source lists and shows its snack bar, green or red.
class SourceFormState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // "webdav", "smb", "m3u8" or "local"; set before it starts.
    Q_PROPERTY(QString kind MEMBER kind_ NOTIFY changed)
    // A MediaSource to edit, or nothing to add one.
    Q_PROPERTY(QVariant existingSource MEMBER existingSource_ NOTIFY changed)
    // A discovered server; the host's presence switches prefilling on.
    Q_PROPERTY(QVariant prefilledHost MEMBER prefilledHost_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledPort MEMBER prefilledPort_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledIsHttps MEMBER prefilledIsHttps_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledName MEMBER prefilledName_ NOTIFY changed)
    Q_PROPERTY(QObject* model READ model NOTIFY changed)
    // The WebDAV and SMB fields by their names (such as "serverUrl", "authType", "anonymous").
    Q_PROPERTY(QVariantMap fields READ fields NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    explicit SourceFormState(QObject* parent = nullptr);
    ~SourceFormState() override;

    // The registry it reads the source manager, the name lookup, the folder access and the
    // router from; the
    // running app's when none is set.
    void setContainer(ProviderContainer* container) { container_ = container; }

    QObject* model() const;
    QVariantMap fields() const;
    bool advancedOpen() const;
    QString errorText() const;
    bool saving() const;

    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }
    Q_INVOKABLE void setField(const QString& name, const QVariant& value);
    // A validator's message for a field's text; empty when it passes.
    Q_INVOKABLE QString fieldIssue(const QString& name, const QString& text) const;
    Q_INVOKABLE void save();
    // The SMB host field's editing is complete.
    Q_INVOKABLE void lookUpName();
    // The IPTV playlist test.
    Q_INVOKABLE void test();
    // The local folder form's pick.
    Q_INVOKABLE void browse();

signals:
    void changed();
    // Stored while the form is shown; the host page closes it.
    void saved();

private:
    ProviderContainer& container() const;
    std::optional<MediaSource> existing() const;
    void stored(const QString& snackText);

    ProviderContainer* container_ = nullptr;
    QString kind_;
    QVariant existingSource_;
    QVariant prefilledHost_;
    QVariant prefilledPort_;
    QVariant prefilledIsHttps_;
    QVariant prefilledName_;
    // Declared before the models, so they go first.
    std::shared_ptr<SourceManager> manager_;
    std::unique_ptr<WebDavSourceFormModel> webDav_;
    std::unique_ptr<SmbSourceFormModel> smb_;
    std::unique_ptr<M3u8SourceFormModel> m3u8_;
    std::unique_ptr<LocalSourceFormModel> local_;
};

} // namespace kestro
