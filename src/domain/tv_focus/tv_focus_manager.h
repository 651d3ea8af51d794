#pragma once

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QKeyEvent;

namespace kestro {

// Whether an item can take the focus by keys now: visible, enabled and a stop of the focus
// chain (`activeFocusOnTab`).
bool canTakeKeyFocus(const QQuickItem* item);

// A focus context, a focus snapshot and a key interceptor carry nothing: no screen pushes,
// records or adds one, so the collections below stay empty and the operations that consult
// them answer as they do for empty collections.
struct TVFocusContext {};
struct FocusSnapshot {};
struct KeyInterceptor {};

struct FocusHistoryStack {
    std::vector<FocusSnapshot> snapshots;
};

// Maps keys to actions run from a context item; answers only key-downs.
class KeyEventRouter {
public:
    using Intent = std::function<void(QQuickItem* context)>;

    // Handled when the key-down has a shortcut (even when its action does nothing).
    bool route(const QKeyEvent& event, QQuickItem* context) const;
    void clearInterceptors() { interceptors_.clear(); }

private:
    std::vector<KeyInterceptor> interceptors_;
    std::map<int, Intent> shortcuts_;
};

// The app's one holder of the navigation cooldown, focus items published under a name, the
// item made current last and the key router. It holds items by QPointer and never deletes
// them: the views that make them do.
class TVFocusManager {
public:
    using FocusListener = std::function<void(QQuickItem*)>;
    static constexpr std::chrono::milliseconds kNavigationCooldown{500};

    // A screen calls it right before it leaves the navigator; a select within the cooldown
    // after it is ignored, so the key that closed a screen does not act on the one below.
    void markNavigation();
    // Reads the monotonic clock: a wall clock set back or forward must not stretch or end it.
    bool isInNavigationCooldown() const;

    void registerNamedFocusNode(const QString& name, QQuickItem* node);
    void unregisterNamedFocusNode(const QString& name);
    // False, with nothing changed, when no item is published under the name or it cannot take
    // the focus now.
    bool requestFocusByName(const QString& name);
    void requestFocus(QQuickItem* node);
    void updateCurrentFocus(QQuickItem* node);
    void unregisterFocusNode(QQuickItem* node);
    QQuickItem* currentFocus() const { return currentFocus_; }

    std::optional<TVFocusContext> currentContext() const;
    bool handleBackKey() const;
    bool handleKeyEvent(const QKeyEvent& event, QQuickItem* context) const;

    // Empties the contexts, history, interceptors and listeners and forgets the current item;
    // the named items and the cooldown stay.
    void reset();
    // The registry's disposal runs reset().
    void dispose() { reset(); }

private:
    void notifyFocusListeners(QQuickItem* node) const;

    std::vector<TVFocusContext> contexts_;
    FocusHistoryStack history_;
    KeyEventRouter router_;
    std::vector<FocusListener> focusListeners_;
    QPointer<QQuickItem> currentFocus_;
    std::optional<std::chrono::microseconds> lastNavigationAt_;
    QHash<QString, QPointer<QQuickItem>> namedNodes_;
};

} // namespace kestro
