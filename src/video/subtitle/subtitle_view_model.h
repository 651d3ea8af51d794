#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <memory>

#include "toolkit/subscription.h"
#include "video/subtitle/subtitle_view_configuration.h"

namespace kestro::velune {

class Player;

// The lines of the player's current subtitle: each entry trimmed, empty ones left out.
QStringList subtitleLines(const std::array<QString, 2>& subtitle);
// The text scale for a view of this size when the configuration sets none: the square root
// of its share of a full-HD area, at most 1.
double subtitleTextScale(double availableWidth, double availableHeight);

// The binding's own subtitle text over the picture (SubtitleView.qml): the player's subtitle
// lines in the configuration's style, at the bottom centre inside the padding. QML sets the
// available size; everything else comes from here. Used on the UI thread.
class SubtitleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video view")
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY
                   availableSizeChanged)
    Q_PROPERTY(qreal availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY
                   availableSizeChanged)
    Q_PROPERTY(qreal fontPixelSize READ fontPixelSize NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color NOTIFY styleChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY styleChanged)
    Q_PROPERTY(int fontWeight READ fontWeight NOTIFY styleChanged)
    Q_PROPERTY(qreal letterSpacing READ letterSpacing NOTIFY styleChanged)
    Q_PROPERTY(qreal wordSpacing READ wordSpacing NOTIFY styleChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY styleChanged)
    // Qt.AlignLeft, Qt.AlignRight, Qt.AlignHCenter or Qt.AlignJustify.
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment NOTIFY styleChanged)
    Q_PROPERTY(qreal paddingLeft READ paddingLeft CONSTANT)
    Q_PROPERTY(qreal paddingTop READ paddingTop CONSTANT)
    Q_PROPERTY(qreal paddingRight READ paddingRight CONSTANT)
    Q_PROPERTY(qreal paddingBottom READ paddingBottom CONSTANT)
public:
    SubtitleViewModel(Player& player, SubtitleViewConfiguration configuration,
                      QObject* parent = nullptr);
    ~SubtitleViewModel() override;

    QStringList lines() const { return lines_; }
    qreal availableWidth() const { return availableWidth_; }
    qreal availableHeight() const { return availableHeight_; }
    void setAvailableWidth(qreal width);
    void setAvailableHeight(qreal height);

    const SubtitleViewConfiguration& configuration() const { return configuration_; }
    void setConfiguration(SubtitleViewConfiguration configuration);

    qreal textScale() const;
    qreal fontPixelSize() const { return configuration_.style.fontSize * textScale(); }
    QColor color() const { return configuration_.style.color; }
    QColor backgroundColor() const { return configuration_.style.backgroundColor; }
    int fontWeight() const { return configuration_.style.fontWeight; }
    qreal letterSpacing() const { return configuration_.style.letterSpacing; }
    qreal wordSpacing() const { return configuration_.style.wordSpacing; }
    qreal lineHeight() const { return configuration_.style.height; }
    int horizontalAlignment() const;
    qreal paddingLeft() const { return padding_.left(); }
    qreal paddingTop() const { return padding_.top(); }
    qreal paddingRight() const { return padding_.right(); }
    qreal paddingBottom() const { return padding_.bottom(); }

signals:
    void linesChanged();
    void availableSizeChanged();
    void styleChanged();

private:
    void setSubtitle(const std::array<QString, 2>& subtitle);

    SubtitleViewConfiguration configuration_;
    QStringList lines_;
    qreal availableWidth_ = 0;
    qreal availableHeight_ = 0;
    QMarginsF padding_ = QMarginsF(16, 0, 16, 24);
    std::unique_ptr<Subscription> subscription_;
};

} // namespace kestro::velune
