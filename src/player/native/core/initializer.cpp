#include "player/native/core/initializer.h"

#include <QCoreApplication>
#include <QThread>

#include "mpv/native_library.h"

namespace kestro::velune {

Initializer& Initializer::instance() {
    // Never destroyed: handles and their wakeup callbacks live until the process ends.
    static Initializer* const initializer = [] {
        auto* callable = new InitializerNativeCallable(
            std::shared_ptr<const MPV>(MPV::open(NativeLibrary::path())));
        if (QCoreApplication* app = QCoreApplication::instance())
            callable->moveToThread(app->thread());
        return new Initializer(callable);
    }();
    return *initializer;
}

} // namespace kestro::velune
