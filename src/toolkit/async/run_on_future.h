#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>
#include <utility>

namespace kestro {

// Runs `work(args...)` on `pool` and answers its QFuture, for callers that hand the future on
// or start the job before they await it. A std::exception the work throws reaches the future
// wrapped as QtConcurrent does; take runOn where the caller needs the work's own type.
template <typename F, typename... Args>
auto runOnFuture(QThreadPool& pool, F&& work, Args&&... args) {
    return QtConcurrent::run(&pool, std::forward<F>(work), std::forward<Args>(args)...);
}

} // namespace kestro
