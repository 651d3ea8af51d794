#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// What Back does on the home page, which never pops by itself: it ends the media library's
// sort mode, or else asks whether to quit, and a confirmed answer asks the app to exit.
class HomePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
public:
    using QObject::QObject;

    bool exitDialogOpen() const { return exitDialogOpen_; }
    Q_INVOKABLE void back();

signals:
    void exitDialogOpenChanged();

private:
    QCoro::Task<> askToExit();
    bool exitDialogOpen_ = false;
};

} // namespace kestro
