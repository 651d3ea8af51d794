#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/emby/emby_user.h"
#include "data/models/media_source.h"
#include "domain/sources/emby/emby_api_client.h"

namespace kestro {

class ProviderContainer;
class SourceManager;

// The state machine of the Emby and Jellyfin source forms: address, connect, pick a user, sign
// in, save. Jellyfin is the same machine with its kind's client, config and legacy-header
// option. Every connect and sign-in takes a generation; a reset, Change User, the legacy
// switch and leaving raise it, so a late connect's users are dropped and a late sign-in's login
// is released, never adopted (it would store one server's token under another's URL).
class MediaServerSourceFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "emby" or "jellyfin"; set once, before start().
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    // A MediaSource to edit, or nothing to add one.
    Q_PROPERTY(QVariant existingSource READ existingSource WRITE setExistingSource NOTIFY changed)
    // A discovered server; the host's presence switches prefilling on.
    Q_PROPERTY(QVariant prefilledHost MEMBER prefilledHost_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledPort MEMBER prefilledPort_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledIsHttps MEMBER prefilledIsHttps_ NOTIFY changed)
    Q_PROPERTY(QVariant prefilledName MEMBER prefilledName_ NOTIFY changed)
    // The Save button, which takes the focus after a sign-in.
    Q_PROPERTY(QQuickItem* saveButton READ saveButton WRITE setSaveButton NOTIFY changed)

    Q_PROPERTY(QString hostText READ hostText WRITE setHostText NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString displayName MEMBER displayName_ NOTIFY changed)
    Q_PROPERTY(QString userName MEMBER userName_ NOTIFY changed)
    Q_PROPERTY(QString password MEMBER password_ NOTIFY changed)
    Q_PROPERTY(bool showPassword MEMBER showPassword_ NOTIFY changed)
    Q_PROPERTY(bool isHttps READ isHttps NOTIFY changed)
    Q_PROPERTY(bool legacyAuthHeader READ legacyAuthHeader WRITE setLegacyAuthHeader NOTIFY changed)

    // "address", "connected" or "signedIn".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
    Q_PROPERTY(bool statusIsSuccess READ statusIsSuccess NOTIFY changed)
    // Empty when the result card is hidden.
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // The validators' messages from the last Connect; empty when the field passed.
    Q_PROPERTY(QString hostError READ hostError NOTIFY changed)
    Q_PROPERTY(QString portError READ portError NOTIFY changed)
    Q_PROPERTY(QString portHelper READ portHelper NOTIFY changed)
    Q_PROPERTY(QStringList publicUsers READ publicUserNames NOTIFY changed)
    Q_PROPERTY(int selectedUser READ selectedUser NOTIFY changed)
    Q_PROPERTY(QString signedInUser READ signedInUser NOTIFY changed)
public:
    explicit MediaServerSourceFormModel(QObject* parent = nullptr);
    // Leaving: an unsaved login is released.
    ~MediaServerSourceFormModel() override;

    // The registry it reads the source manager, the source list and the router from; the
    // running app's when none is set.
    void setContainer(ProviderContainer* container) { container_ = container; }
    void setClientOptions(MediaServerClientOptions options) { clientOptions_ = std::move(options); }

    QString kind() const { return toWire(kind_); }
    void setKind(const QString& kind);
    QVariant existingSource() const;
    void setExistingSource(const QVariant& source);
    void setExistingMediaSource(std::optional<MediaSource> source);
    QQuickItem* saveButton() const { return saveButton_; }
    void setSaveButton(QQuickItem* button);

    QString hostText() const { return hostText_; }
    void setHostText(const QString& text);
    QString portText() const { return portText_; }
    void setPortText(const QString& text);
    bool isHttps() const { return isHttps_; }
    bool legacyAuthHeader() const { return legacyAuthHeader_; }
    void setLegacyAuthHeader(bool on);

    QString phase() const;
    bool isEditing() const { return existing_.has_value(); }
    bool isLoading() const { return isLoading_; }
    bool isConnecting() const { return isConnecting_; }
    bool statusIsSuccess() const { return statusIsSuccess_; }
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    QString hostError() const { return hostError_; }
    QString portError() const { return portError_; }
    QString portHelper() const;
    QStringList publicUserNames() const;
    int selectedUser() const { return selectedUser_; }
    QString signedInUser() const;

    // Fills the fields from the edited source or the prefills; true when the form is to
    // connect by itself once its first frame is drawn.
    Q_INVOKABLE bool start();
    Q_INVOKABLE void connectToServer();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void changeUser();
    Q_INVOKABLE void chooseProtocol(bool https);
    Q_INVOKABLE void toggleUser(int index);
    Q_INVOKABLE void save();
    // Runs the validators; true when both pass. Their messages go to hostError and portError.
    Q_INVOKABLE bool validate();
    // The fields' validators with the form's protocol and host text: empty when the text passes.
    Q_INVOKABLE QString hostIssue(const QString& hostText) const;
    Q_INVOKABLE QString portIssue(const QString& portText) const;

signals:
    void changed();
    // A save succeeded while the form is shown; the caller closes it.
    void saved();

private:
    struct Login {
        EmbyAuthResult result;
        QString serverUrl;
        QString deviceId;
        bool legacyAuthHeader = false;
    };
    struct Request {
        QString serverUrl;
        QString deviceId;
        bool legacyAuthHeader = false;
    };

    static QCoro::Task<> connecting(QPointer<MediaServerSourceFormModel> self, quint64 generation,
                                    std::unique_ptr<EmbyApiClient> client);
    static QCoro::Task<> signingIn(QPointer<MediaServerSourceFormModel> self, quint64 generation,
                                   std::shared_ptr<SourceManager> manager, SourceType kind,
                                   Request request, std::unique_ptr<EmbyApiClient> client,
                                   QString userName, QString password);
    static QCoro::Task<> saving(QPointer<MediaServerSourceFormModel> self, MediaSource source,
                                std::optional<CredentialStatus> editedFrom,
                                std::shared_ptr<SourceManager> manager, SourceType kind,
                                Login login);
    static void releaseLogin(SourceManager& manager, SourceType kind, const Login& login);

    ProviderContainer& container() const;
    std::unique_ptr<EmbyApiClient> makeClient(const Request& request) const;
    QString serverUrl() const;
    MediaSource sourceToSave() const;
    void release(const std::optional<QString>& keepToken = std::nullopt);
    void reset();
    void loadExisting();
    void fillAddressFields(const QString& url);
    void setStatus(std::optional<QString> message, bool success);
    void showSnack(const QString& text, bool error);

    ProviderContainer* container_ = nullptr;
    MediaServerClientOptions clientOptions_;
    SourceType kind_ = SourceType::emby;
    std::optional<MediaSource> existing_;
    QVariant prefilledHost_;
    QVariant prefilledPort_;
    QVariant prefilledIsHttps_;
    QVariant prefilledName_;
    QPointer<QQuickItem> saveButton_;

    QString hostText_;
    QString portText_ = QStringLiteral("8096");
    QString displayName_;
    QString userName_;
    QString password_;
    bool showPassword_ = false;
    bool isHttps_ = false;
    bool legacyAuthHeader_ = false;
    bool isLoading_ = false;
    bool isConnecting_ = false;
    bool statusIsSuccess_ = false;
    std::optional<QString> statusMessage_;
    QString hostError_;
    QString portError_;
    std::optional<std::vector<EmbyUser>> publicUsers_;
    int selectedUser_ = -1;
    std::optional<Login> login_;
    bool loginSaved_ = false;
    // A save owns its login until the store has answered.
    bool saving_ = false;
    // Raised by everything that makes a running connect or sign-in outdated.
    quint64 generation_ = 0;
    std::shared_ptr<SourceManager> manager_;
};

} // namespace kestro
