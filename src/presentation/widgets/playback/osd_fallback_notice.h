#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/engine/subtitle_decoder_knowledge.h"

namespace kestro {

class PreferencesStore;

// Whether the fallback notice shows for this verdict: a verdict id, a selected subtitle, and
// an id other than the stored one (none differs from every id).
bool shouldShowOsdFallbackNotice(const std::optional<QString>& storedId, bool subtitleSelected,
                                 const QString& verdictId);
// "Image subtitles (such as PGS or VobSub) can't be shown on this device right now. …"
QString imageSubtitleNoticeText();
struct SubtitleTrackInfo;
// The player's test of a track: an image track the engine cannot draw on this output is
// unavailable.
std::optional<ImageSubtitleBlock> imageSubtitleBlockOf(const SubtitleTrackInfo& track);

// The banner that explains, once per fallback verdict of the OSD plane, that engine-drawn
// subtitles were turned off, and that says when a picked image subtitle cannot be drawn here.
// The verdict last shown is kept in the preferences, so a restart shows it no more. A message
// stays 8 s on the view timers. UI thread.
class OsdFallbackNotice : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The video is on the native video plane; otherwise it is on a texture, which never has a
    // fallback verdict.
    Q_PROPERTY(bool onVideoPlane READ onVideoPlane WRITE setOnVideoPlane NOTIFY inputsChanged)
    Q_PROPERTY(bool subtitleSelected READ subtitleSelected WRITE setSubtitleSelected NOTIFY
                   inputsChanged)
    // The selected image subtitle track the page found undrawable; "" for none.
    Q_PROPERTY(QString imageTrackId READ imageTrackId WRITE setImageTrackId NOTIFY inputsChanged)
    // Grows by one with every subtitle pick of the user.
    Q_PROPERTY(int subtitlePickCount READ subtitlePickCount WRITE setSubtitlePickCount NOTIFY
                   inputsChanged)
    Q_PROPERTY(bool suppressed READ suppressed WRITE setSuppressed NOTIFY inputsChanged)
    // "osd-fallback-notice", "image-subtitle-notice", or "" while nothing shows.
    Q_PROPERTY(QString messageKey READ messageKey NOTIFY messageChanged)
    Q_PROPERTY(QString text READ text NOTIFY messageChanged)
public:
    static constexpr const char* kLogTag = "OsdPlane";
    inline static const QString kShownKey = QStringLiteral("osd_fallback_notice_shown");
    static constexpr std::chrono::milliseconds kShownFor{8'000};
    enum class Message { none, fallback, image };
    using ImageBlockOf = std::function<std::optional<ImageSubtitleBlock>(const QString& trackId)>;

    explicit OsdFallbackNotice(QObject* parent = nullptr);
    ~OsdFallbackNotice() override;

    // The store the shown verdict lives in; the app's preferences unless set before start.
    void setStore(PreferencesStore* store);
    // Whether a track can be drawn here; unset, the app's subtitle list answers.
    void setImageBlockOf(ImageBlockOf imageBlockOf);
    // Listens to the plane's image-block changes, loads the stored verdict and looks once.
    void start();

    bool onVideoPlane() const { return onVideoPlane_; }
    void setOnVideoPlane(bool on);
    bool subtitleSelected() const { return subtitleSelected_; }
    void setSubtitleSelected(bool selected);
    QString imageTrackId() const { return imageTrackId_; }
    void setImageTrackId(const QString& id);
    int subtitlePickCount() const { return subtitlePickCount_; }
    void setSubtitlePickCount(int count);
    bool suppressed() const { return suppressed_; }
    void setSuppressed(bool suppressed);

    Message message() const { return message_; }
    QString messageKey() const;
    QString text() const;

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void inputsChanged();
    void messageChanged();

private:
    void inputChanged();
    void maybeShow();
    void show(Message message);
    void dismiss();

    PreferencesStore* store_ = nullptr;
    bool storeSet_ = false;
    ImageBlockOf imageBlockOf_;
    bool onVideoPlane_ = false;
    bool subtitleSelected_ = false;
    QString imageTrackId_;
    int subtitlePickCount_ = 0;
    bool suppressed_ = false;

    bool started_ = false;
    bool loaded_ = false;
    std::optional<QString> storedId_;
    Message message_ = Message::none;
    std::optional<QString> lastImageKey_;
    std::shared_ptr<void> hideTimer_;
    QMetaObject::Connection planChanges_;
};

} // namespace kestro
