#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// The colour a snack bar is drawn in: the plain bar, or the theme's success, warning or error
// colour.
enum class SnackBarTone { plain, success, warning, error };

// One short message at the foot of the window.
struct SnackBarRequest {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int durationMs MEMBER durationMs)
    Q_PROPERTY(bool floating MEMBER floating)
    // "plain", "success", "warning" or "error".
    Q_PROPERTY(QString tone READ toneName)
    Q_PROPERTY(QString actionLabel MEMBER actionLabel)
public:
    QString text;
    int durationMs = 4000;
    bool floating = false; // a card above the content; docked along the bottom edge otherwise
    SnackBarTone tone = SnackBarTone::plain;
    // A button at the end of the bar ("Undo"), shown when labelled; choosing it runs `action`
    // and takes the bar down. Shared, so that requests stay comparable.
    QString actionLabel;
    std::shared_ptr<const std::function<void()>> action;

    QString toneName() const;
    bool operator==(const SnackBarRequest&) const = default;
};

// The app's snack bars: one shown at a time, each for its duration, the rest waiting in the
// order they were asked for. RouterView shows the current one above every page.
class SnackBarQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The snack-bar queue belongs to the router")
    Q_PROPERTY(bool showing READ isShowing NOTIFY currentChanged)
    Q_PROPERTY(kestro::SnackBarRequest current READ current NOTIFY currentChanged)
public:
    explicit SnackBarQueue(CancellableTimerStarter timers = {}, QObject* parent = nullptr);
    ~SnackBarQueue() override;

    // Shows the request now when no bar is up, else after those before it.
    void show(const SnackBarRequest& request);
    // Takes the current bar down early; the next one waiting comes up.
    Q_INVOKABLE void hideCurrent();
    // Takes the current bar down and runs its action, if it has one.
    Q_INVOKABLE void runCurrentAction();

    bool isShowing() const { return showing_; }
    // The bar on screen; an empty request while none is.
    SnackBarRequest current() const { return showing_ ? current_ : SnackBarRequest{}; }
    // The requests waiting behind the current one.
    int waiting() const { return static_cast<int>(waiting_.size()); }

signals:
    void currentChanged();

private:
    void showNext();

    CancellableTimerStarter timers_;
    std::deque<SnackBarRequest> waiting_;
    SnackBarRequest current_;
    bool showing_ = false;
    std::shared_ptr<void> expiry_;
};

} // namespace kestro
