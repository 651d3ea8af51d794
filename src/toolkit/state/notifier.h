#pragma once

#include <QObject>
#include <utility>

namespace kestro {

// The signal half of a state holder; templates cannot carry Q_OBJECT.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A state holder: one immutable state snapshot, replaced as a whole by its operations.
// Views read `state()` and listen to `changed()`; they never mutate it.
template <typename State> class Notifier : public NotifierBase {
public:
    explicit Notifier(State initial = {}, QObject* parent = nullptr)
        : NotifierBase(parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

protected:
    // Publishes a new snapshot; an equal one is not announced again.
    void publish(State next) {
        if constexpr (requires { next == state_; }) {
            if (next == state_)
                return;
        }
        state_ = std::move(next);
        emit changed();
    }

private:
    State state_;
};

// A listenable value that its owner sets directly (an adapter's status, a flag another
// subsystem keeps).
template <typename T> class ValueNotifier : public Notifier<T> {
public:
    using Notifier<T>::Notifier;
    void set(T value) { this->publish(std::move(value)); }
};

} // namespace kestro
