#pragma once

#include <QByteArray>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <memory>
#include <string>

#include "presentation/theme/focus_highlight.h"
#include "router/app_router.h"
#include "support/qml_window_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {

// How a focused control's look is decided, and whether it shows: on a desktop after a click,
// on a desktop while keys move the focus, on a TV after a click.
struct FocusShowCase {
    const char* what;
    bool tv;
    FocusHighlightMode mode;
    bool shown;
};
inline constexpr FocusShowCase kFocusShowCases[] = {
    {"desktop, pointer", false, FocusHighlightMode::touch, false},
    {"desktop, keys", false, FocusHighlightMode::traditional, true},
    {"TV, pointer", true, FocusHighlightMode::touch, true},
};

// The app's root view as start-up shows it, in a 1024×768 window (below the TV layout's
// width): a fresh registry as the registry of the window's engine, the router exposed to QML, the image
// provider, the text tables, and KestroApp (its TVFocusManagerScope at the root) with the
// focus. Tests show their scene as the page above an empty home route and drive it with QTest
// keys.
class AppViewFixture {
public:
    AppViewFixture();
    ~AppViewFixture();
    AppViewFixture(const AppViewFixture&) = delete;
    AppViewFixture& operator=(const AppViewFixture&) = delete;

    QmlWindowFixture& view() { return *view_; }
    QQuickWindow& window() { return view_->window(); }
    AppRouter& router() { return *router_; }
    ProviderContainer& container() { return *container_; }
    QQuickItem* root() const { return view_->root(); }
    TempDir& temp() { return temp_; }

    // Pushes a page made of QML source text, whose root item is named `pageName`, and waits
    // until it stands and is drawn; answers the page's item, or nullptr (with a test failure).
    QQuickItem* showPage(const QByteArray& qml, const QString& pageName = QStringLiteral("page"));
    // A QML file in the fixture's folder, for routes and modals the test opens itself.
    QUrl writeQml(const QString& name, const QByteArray& qml);

    // The first item named `objectName` in the window; fails the test when there is none.
    QQuickItem* item(const QString& objectName) const;
    // The object name of the item with the active focus, or "<none>".
    std::string focused() const;
    // Waits until `objectName` has the active focus, the focus kit's border over it has faded
    // in and no other control's border shows: the ring is drawn where the focus is, alone.
    bool ringedAlone(const QString& objectName) const;

private:
    TempDir temp_;
    std::unique_ptr<ProviderContainer> container_ = std::make_unique<ProviderContainer>();
    std::unique_ptr<AppRouter> router_;
    QObject app_;
    std::unique_ptr<QmlWindowFixture> view_;
    int pages_ = 0;
};

} // namespace kestro::test
