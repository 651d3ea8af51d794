#pragma once

#include <QObject>

namespace kestro {

// Deleter for smart pointers to QObjects that may still be inside one of their own signals
// (a socket's error, a timer's timeout) when their owner lets go.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object)
            object->deleteLater();
    }
};

} // namespace kestro
