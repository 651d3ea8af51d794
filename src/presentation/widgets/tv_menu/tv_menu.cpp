/*
 * Shows a menu as a modal route and turns the row index it closes with back into that entry's
 * value. Calls from QML enter through TVMenus::open, which converts the maps to entries and spawns
 * openAndAnswer. That coroutine awaits showTVMenu and passes the value to the callback. The view
 * gets only what it draws, so the index is the sole link between a drawn row and its entry.
 */
#include "presentation/widgets/tv_menu/tv_menu.h"

#include <QPointer>
#include <QQmlEngine>

#include "core/logging/debug_console.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// What the menu's view draws of each row; the values stay here.
QVariantList rowsOf(const QList<TVMenuEntry>& entries) {
    QVariantList rows;
    for (const TVMenuEntry& entry : entries) {
        QVariantMap row{{QStringLiteral("label"), entry.label},
                        {QStringLiteral("icon"), entry.icon},
                        {QStringLiteral("selected"), entry.selected},
                        {QStringLiteral("dividerBefore"), entry.dividerBefore}};
        // Without a colour the key is left out, so the view can tell "none" from a real colour.
        if (entry.color)
            row.insert(QStringLiteral("color"), *entry.color);
        rows.append(row);
    }
    return rows;
}

TVMenuEntry entryOf(const QVariantMap& fields) {
    TVMenuEntry entry;
    entry.value = fields.value(QStringLiteral("value"));
    entry.label = fields.value(QStringLiteral("label")).toString();
    entry.icon = fields.value(QStringLiteral("icon")).toString();
    // An absent or null colour leaves the optional empty instead of storing an invalid QColor.
    const QVariant color = fields.value(QStringLiteral("color"));
    if (color.isValid() && !color.isNull())
        entry.color = color.value<QColor>();
    entry.selected = fields.value(QStringLiteral("selected")).toBool();
    entry.dividerBefore = fields.value(QStringLiteral("dividerBefore")).toBool();
    return entry;
}

// The row index a chosen row closes the menu's route with; QML may hand it over as a double.
std::optional<int> rowOf(const QVariant& result) {
    // The type is checked before converting, because an invalid result would convert to 0 and a
    // dismissed menu would then choose the first row.
    const int type = result.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double)
        return std::nullopt;
    const double number = result.toDouble();
    // A double must be whole: 2.0 becomes row 2, while 2.5 truncates to 2, differs and is refused.
    if (number != static_cast<int>(number))
        return std::nullopt;
    return static_cast<int>(number);
}

QCoro::Task<> openAndAnswer(AppRouter& router, QList<TVMenuEntry> entries, QString title,
                            std::optional<QColor> backgroundColor, QPointer<QObject> owner,
                            QJSValue onSelected) {
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(router, std::move(entries), std::move(title), backgroundColor);
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    // The owner can be destroyed while the menu is open. The QPointer is then null, there is no
    // engine to convert the value with, and the callback is not run.
    QQmlEngine* engine = owner ? qmlEngine(owner) : nullptr;
    if (!chosen || !engine || !onSelected.isCallable())
        co_return;
    onSelected.call({engine->toScriptValue(*chosen)});
}

} // namespace

// An empty list also gives 0, so the result is a valid index only when there are entries.
int initialTVMenuRow(const QList<TVMenuEntry>& entries) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].selected)
            return static_cast<int>(i);
    }
    return 0;
}

QCoro::Task<std::optional<QVariant>> showTVMenu(AppRouter& router, QList<TVMenuEntry> entries,
                                                QString title,
                                                std::optional<QColor> backgroundColor) {
    QVariantMap properties{{QStringLiteral("title"), title},
                           {QStringLiteral("rows"), rowsOf(entries)},
                           {QStringLiteral("initialRow"), initialTVMenuRow(entries)}};
    if (backgroundColor)
        properties.insert(QStringLiteral("backgroundColor"), *backgroundColor);
    AppRoute* route = router.openModal(RouteComponent::ofType(QStringLiteral("TVMenu"), properties));
    // A chosen row closes the route with its index; any other ending answers none.
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant result = co_await closed;
    const std::optional<int> row = rowOf(result);
    // The entries live in the coroutine's frame, so the index refers to the same list the rows
    // were built from. With three entries, 0 to 2 are accepted.
    if (!row || *row < 0 || *row >= entries.size())
        co_return std::nullopt;
    co_return entries[*row].value;
}

void TVMenus::open(const QVariantList& entries, const QString& title,
                   const QVariant& backgroundColor, const QJSValue& onSelected) {
    AppRouter* router = routerOfEngine(qmlEngine(this));
    if (!router) {
        debugConsole(QStringLiteral("[TVMenu] no router to open the menu on"));
        return;
    }
    QList<TVMenuEntry> menu;
    for (const QVariant& fields : entries)
        menu.append(entryOf(fields.toMap()));
    std::optional<QColor> background;
    if (backgroundColor.isValid() && !backgroundColor.isNull())
        background = backgroundColor.value<QColor>();
    // The task holds this object through a QPointer, so a waiting menu neither keeps it alive nor
    // reaches it after its destruction.
    spawn(openAndAnswer(*router, std::move(menu), title, background, this, onSelected),
          QStringLiteral("TVMenus.open"));
}

} // namespace kestro
