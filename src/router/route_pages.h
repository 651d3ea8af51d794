#pragma once

namespace kestro {

class AppRouter;

// Attaches the page of every screen that exists to its route. A new screen adds its line in
// route_pages.cpp; the router calls this once when it is built.
void attachBuiltPages(AppRouter& router);

} // namespace kestro
