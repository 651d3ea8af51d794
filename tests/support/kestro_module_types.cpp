// The module "Kestro" in the tests that link the app: QmlWindowFixture::loadType, and the import
// of the module's plug-in, which is compiled into a static library, so that its types register
// only in a binary that imports it. Each test executable over the app compiles this file itself:
// an object of a library would be left out by the linker when nothing names it.
#include <QtQml/qqmlextensionplugin.h>

#include "presentation/app_window.h"
#include "support/qml_window_fixture.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace kestro::test {

QQuickItem* QmlWindowFixture::loadType(const QString& typeName,
                                       const QVariantMap& initialProperties) {
    return load(AppWindow::moduleTypeUrl(typeName), initialProperties);
}

} // namespace kestro::test
