#pragma once

#include <QCoroTask>

#include "router/app_route.h"

namespace kestro {

class AppRouter;

// Opens a question as a modal route and answers true only when it closed with true: its
// cancel button, a back key or a tap outside all answer false.
QCoro::Task<bool> confirmInModal(AppRouter& router, RouteComponent question);

} // namespace kestro
