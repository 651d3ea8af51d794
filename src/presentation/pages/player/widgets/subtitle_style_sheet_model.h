#pragma once

#include <QHash>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class SubtitleStyleNotifier;

// The subtitle style sheet's view model: the current style's values and texts, the sliders'
// key steps, the delay chips and the reset, each stored at once through the style's holder.
// It holds no style of its own, only the values still on their way to the store.
class SubtitleStyleSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(double verticalPosition READ verticalPosition NOTIFY changed)
    Q_PROPERTY(int delayMs READ delayMs NOTIFY changed)
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY changed)
    Q_PROPERTY(QString verticalPositionText READ verticalPositionText NOTIFY changed)
    Q_PROPERTY(QString delayText READ delayText NOTIFY changed)
public:
    explicit SubtitleStyleSheetModel(QObject* parent = nullptr);

    // Follows the subtitle style of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    double fontScale() const;
    double verticalPosition() const;
    int delayMs() const;
    QString fontScaleText() const;
    QString verticalPositionText() const;
    QString delayText() const;

    // How far the sheet stays above the bottom edge so that a one-line subtitle shows below it,
    // the subtitles resting in a text area `areaHeight` tall whose bottom is `areaBottom` above
    // the bottom edge (0 and the screen's height for a picture that fills the screen).
    Q_INVOKABLE double lift(double screenHeight, double textScale, double areaBottom,
                            double areaHeight) const;
    // Left (-1) or Right (+1) on a slider: "font", "position" or "delay". Always consumed.
    Q_INVOKABLE bool sliderKey(const QString& slider, int direction);
    // A drag's value.
    Q_INVOKABLE void drag(const QString& slider, double value);
    // The delay moved by ±1000 ms, held within the slider's range.
    Q_INVOKABLE void delayChip(int deltaMs);
    Q_INVOKABLE void resetDelay();
    Q_INVOKABLE void restoreDefaults();

signals:
    void changed();

private:
    void store(const QString& slider, double value);
    double storedValue(const QString& slider) const;
    // What the next step or chip starts from: the value last asked for while its write is on
    // its way (the holder publishes only once it is stored), else the stored one.
    double baseValue(const QString& slider) const;
    void dropArrived();

    SubtitleStyleNotifier* style_ = nullptr;
    QHash<QString, double> asked_;
};

} // namespace kestro
