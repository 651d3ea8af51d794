#pragma once

#include <QByteArray>
#include <QQuickItem>
#include <QSize>
#include <gtest/gtest.h>

#include "support/qml_window_fixture.h"

namespace kestro::test {

// A shown window over one QML scene, its items found by name along the item tree.
class QmlSceneTest : public ::testing::Test {
protected:
    explicit QmlSceneTest(QByteArray qml, QSize size = QSize(800, 600)) : qml_(std::move(qml)), fixture(size) {}

    void SetUp() override {
        scene = fixture.loadSource(qml_);
        ASSERT_TRUE(scene);
        ASSERT_TRUE(fixture.show());
    }
    QQuickItem* item(const char* name) const { return findVisualItem(scene, QString::fromLatin1(name)); }
    QQuickItem* focused() { return fixture.window().activeFocusItem(); }

private:
    QByteArray qml_;

protected:
    QmlWindowFixture fixture;
    QQuickItem* scene = nullptr;
};

} // namespace kestro::test
