#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

class AppRouter;

// What a long press offers on a favourite or a history entry.
enum class LibraryItemAction { remove };

// The bottom sheet of one library item: a grab handle, the item's title and a row per action.
// Answers the chosen action, or none when the sheet was dismissed. `redDelete` draws the
// delete row in the error colour (the history's menu).
QCoro::Task<std::optional<LibraryItemAction>> showLibraryItemActions(AppRouter& router,
                                                                      QString title,
                                                                      bool redDelete);

} // namespace kestro
