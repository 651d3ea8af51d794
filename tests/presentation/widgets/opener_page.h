#pragma once

#include <QByteArray>

namespace kestro::test {

// A page whose one focus stop, "opener", has the focus: what a dialog or menu opens over and
// hands the focus back to.
inline const QByteArray kOpenerPage = R"(
import QtQuick
FocusScope {
    objectName: "page"
    Item { objectName: "opener"; focus: true; activeFocusOnTab: true; width: 100; height: 40 }
}
)";

} // namespace kestro::test
