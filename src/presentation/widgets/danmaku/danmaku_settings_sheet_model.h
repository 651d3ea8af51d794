#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "domain/danmaku/danmaku_display_config.h"

namespace kestro {

class DanmakuDisplayConfigNotifier;
class DanmakuEnabledNotifier;
class DanmakuNotifier;
class ProviderContainer;

// The comment settings sheet's view model: the switch, the display options and their value
// texts, the item's binding and the loading log, read from their holders as they change; every
// change goes to its holder at once. The item is the sheet's: its media-ref id ("" without a
// source id or a path), title and metadata.
class DanmakuSettingsSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString mediaRefId MEMBER mediaRefId_ NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    Q_PROPERTY(QVariantMap metadata MEMBER metadata_ NOTIFY changed)

    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool showScrolling READ showScrolling NOTIFY changed)
    Q_PROPERTY(bool showTop READ showTop NOTIFY changed)
    Q_PROPERTY(bool showBottom READ showBottom NOTIFY changed)
    Q_PROPERTY(bool avoidSubtitles READ avoidSubtitles NOTIFY changed)
    // The area segment (0 to 3 for 1/4, 1/2, 3/4, full) that equals the stored area; -1 for none.
    Q_PROPERTY(int areaIndex READ areaIndex NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString opacityText READ opacityText NOTIFY changed)
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)

    Q_PROPERTY(bool matched READ matched NOTIFY changed)
    // "anime - episode", or the not-matched text.
    Q_PROPERTY(QString matchText READ matchText NOTIFY changed)
    Q_PROPERTY(QString episodeIdText READ episodeIdText NOTIFY changed)
    // The log's lines: {text, error} each, oldest first; the same joined by "\n".
    Q_PROPERTY(QVariantList logLines READ logLines NOTIFY changed)

public:
    explicit DanmakuSettingsSheetModel(QObject* parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    bool enabled() const;
    bool showScrolling() const;
    bool showTop() const;
    bool showBottom() const;
    bool avoidSubtitles() const;
    int areaIndex() const;
    double opacity() const;
    double fontScale() const;
    double speed() const;
    QString opacityText() const;
    QString fontScaleText() const;
    QString speedText() const;
    bool matched() const;
    QString matchText() const;
    QString episodeIdText() const;
    QVariantList logLines() const;

    // Switching comments on may first ask the language question; the flag follows the answer.
    Q_INVOKABLE void setEnabled(bool on);
    // "scrolling", "top" or "bottom": the opposite of its flag.
    Q_INVOKABLE void toggleKind(const QString& kind);
    Q_INVOKABLE void setArea(int index);
    Q_INVOKABLE void setAvoidSubtitles(bool avoid);
    // Left (-1) or Right (+1) on "opacity", "fontScale" or "speed": a twentieth of the range,
    // held within it; stored only when it changed. Always handled.
    Q_INVOKABLE bool sliderKey(const QString& slider, int direction);
    Q_INVOKABLE void drag(const QString& slider, double value);
    // The episode id, or every log line, to the clipboard; "Success" floats for 1 s.
    Q_INVOKABLE void copyEpisodeId();
    Q_INVOKABLE void copyLog();
    // The binding's actions; each does nothing without a media-ref id.
    Q_INVOKABLE void research();
    Q_INVOKABLE QString searchKeyword() const;
    // Asks first ("Unbind" or "Cancel"); only "Unbind" unbinds, and "Unbound" floats for 2 s.
    Q_INVOKABLE void unbind();

signals:
    void changed();

private:
    DanmakuDisplayConfig config() const;
    void floating(const QString& text, int durationMs);

    ProviderContainer* registry_ = nullptr;
    DanmakuEnabledNotifier* switch_ = nullptr;
    DanmakuDisplayConfigNotifier* display_ = nullptr;
    DanmakuNotifier* comments_ = nullptr;
    QString mediaRefId_;
    QString title_;
    QVariantMap metadata_;
};

} // namespace kestro
