#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "data/models/media_source.h"
#include "presentation/pages/source_setup/m3u8_playlist_probe.h"
#include "presentation/pages/source_setup/source_form_rules.h"

namespace kestro {

class SourceManager;

// The state of the IPTV form: its fields, the playlist test and the save. A test's result
// applies only while the URL it read is still the field's: an edit raises the generation.
class M3u8SourceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString playlistUrl READ playlistUrl WRITE setPlaylistUrl NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString userAgent READ userAgent WRITE setUserAgent NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString testMessage READ testMessage NOTIFY changed)
    Q_PROPERTY(bool testSucceeded READ testSucceeded NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(QString headersLabel READ headersLabel NOTIFY changed)
    // The custom headers as the dialog's rows: objects with "name" and "value", in map order.
    Q_PROPERTY(QVariantList headerRows READ headerRows NOTIFY changed)
    // The tested playlist's facts: objects with "label" and "value" (channels, groups, its name).
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
    Q_PROPERTY(QStringList shownGroups READ shownGroups NOTIFY changed)
    Q_PROPERTY(QString moreGroupsText READ moreGroupsText NOTIFY changed)
    Q_PROPERTY(bool playableStream READ playableStream NOTIFY changed)

public:
    // Groups shown as chips before "+n more groups".
    static constexpr int kShownGroups = 10;

    M3u8SourceFormModel(SourceManager& manager, std::optional<MediaSource> existing,
                        QObject* parent = nullptr);
    ~M3u8SourceFormModel() override;

    QString playlistUrl() const { return fields_.playlistUrl; }
    // Every edit drops the last test's result.
    void setPlaylistUrl(const QString& url);
    QString name() const { return fields_.name; }
    void setName(const QString& name);
    QString userAgent() const { return fields_.userAgent; }
    void setUserAgent(const QString& userAgent);
    void setHeaders(std::optional<TextMap> headers);
    void setRefreshIntervalMinutes(std::optional<qint64> minutes);

    bool testing() const { return testing_; }
    bool saving() const { return saving_; }
    QString testMessage() const { return result_ ? result_->message : QString(); }
    bool testSucceeded() const { return result_ && result_->succeeded; }
    const std::optional<M3u8ProbeResult>& testResult() const { return result_; }
    QString refreshLabel() const;
    QString headersLabel() const;
    QVariantList headerRows() const;
    // The interval menu's rows for TVMenus: "value" (the minutes, -1 for automatic), "label" and
    // "selected" on the current choice.
    Q_INVOKABLE QVariantList refreshEntries() const;
    // A menu's answer: -1 is automatic.
    Q_INVOKABLE void pickRefreshInterval(const QVariant& value);
    // The dialog's saved rows; rows with an empty side drop out, no rows left clears the headers.
    Q_INVOKABLE void keepHeaderRows(const QVariantList& rows);
    QVariantList infoRows() const;
    // The chips of a tested playlist and the "+n more groups" line (empty when none).
    QStringList shownGroups() const;
    QString moreGroupsText() const;
    // The test found an HLS master or media playlist.
    bool playableStream() const;

    Q_INVOKABLE QString urlError() const;
    // Runs the test; nothing when the URL is invalid.
    QCoro::Task<> test();
    // The source a save would store now.
    MediaSource sourceToSave() const;
    // Stores the source; emits saved() with the snack bar text, or saveFailed() with the red one.
    QCoro::Task<> save();

signals:
    void changed();
    void saved(const QString& snackText);
    void saveFailed(const QString& snackText);

private:
    // Cleared when the form goes: a test or save that ends later touches nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SourceManager& manager_;
    std::optional<MediaSource> existing_;
    std::optional<M3u8Config> stored_;
    M3u8FormFields fields_;
    bool testing_ = false;
    bool saving_ = false;
    int generation_ = 0;
    std::optional<M3u8ProbeResult> result_;
    // The trimmed URL the kept result belongs to.
    QString testedUrl_;
};

} // namespace kestro
