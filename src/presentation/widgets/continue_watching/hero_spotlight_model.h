#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "domain/history/history_service.h"
#include "presentation/widgets/continue_watching/hero_rules.h"

namespace kestro {

// What HeroSpotlight.qml shows of one history entry in a window of the given size: its still,
// badge, title, context line, progress and the banner's size class. `entry` holds a
// HistoryItem, as the continue-watching section hands it on.
class HeroSpotlightModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant entry READ entry WRITE setEntry NOTIFY changed)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY changed)
    Q_PROPERTY(bool nextUp READ nextUp NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsContextLine READ showsContextLine NOTIFY changed)
    Q_PROPERTY(QString contextLine READ contextLine NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(bool tvLayout READ tvLayout NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(qreal sideMargin READ sideMargin NOTIFY changed)
    Q_PROPERTY(qreal bannerHeight READ bannerHeight NOTIFY changed)
    Q_PROPERTY(qreal blurSigma READ blurSigma NOTIFY changed)

public:
    explicit HeroSpotlightModel(QObject* parent = nullptr);

    QVariant entry() const { return QVariant::fromValue(item_); }
    void setEntry(const QVariant& entry);
    QSizeF windowSize() const { return window_; }
    void setWindowSize(QSizeF size);

    const HistoryItem& item() const { return item_; }
    bool nextUp() const { return HeroRules::isNextUp(item_); }
    // "NEXT UP" or "CONTINUE".
    QString badge() const;
    QString title() const { return HeroRules::displayText(item_).title; }
    // With a subtitle, or for an entry that is not next up.
    bool showsContextLine() const;
    // The subtitle, or the time left.
    QString contextLine() const;
    bool showsProgress() const { return !nextUp(); }
    // Clamped to 0…1.
    qreal progress() const;
    QString remainingText() const;
    // Empty: the gradient background.
    QString image() const { return HeroRules::bannerImage(item_).value_or(QString()); }
    bool tvLayout() const { return layout_.tvLayout; }
    bool wide() const { return layout_.wide; }
    qreal sideMargin() const { return layout_.sideMargin; }
    qreal bannerHeight() const { return layout_.bannerHeight(window_); }
    qreal blurSigma() const { return layout_.blurSigma; }

    // Hands the entry to the history playback helper.
    Q_INVOKABLE void resume();

signals:
    void changed();

private:
    HistoryItem item_;
    QSizeF window_;
    HeroLayout layout_ = HeroLayout::of({});
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::HistoryItem)
