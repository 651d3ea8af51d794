#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestro {

// The entrance of a list item: `StaggeredFadeSlide { index: model.index; Row {} }` fades its
// child in while sliding it up from 8 % of its height below, starting `delay` × index later
// (index clamped to 0..8, so items from the ninth on all start together). Removed before its
// delay, it never starts.
class StaggeredFadeSlide : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY configChanged)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY configChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY configChanged)
    // The animation has begun.
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static constexpr int kMaxStaggeredIndex = 8;

    explicit StaggeredFadeSlide(QQuickItem* parent = nullptr);

    int index() const { return index_; }
    void setIndex(int index);
    int delay() const { return delay_; }
    void setDelay(int millis);
    int duration() const { return duration_; }
    void setDuration(int millis);
    bool started() const { return started_; }

signals:
    void configChanged();
    void startedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void start();
    void show(double progress);

    int index_ = 0;
    int delay_ = 50;
    int duration_ = 400;
    bool started_ = false;
    QPointer<QQuickItem> content_;
    std::shared_ptr<void> delayTimer_;
    QVariantAnimation animation_;
};

} // namespace kestro
