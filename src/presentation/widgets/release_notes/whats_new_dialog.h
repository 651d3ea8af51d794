#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class ProviderContainer;

// The largest box of the what's-new dialog in a window: 560 wide on the TV layout, else 500
// from a 600-wide window, 460 in landscape, 400 in portrait; 85 % of the height in landscape,
// 70 % in portrait.
QSizeF whatsNewDialogMaxSize(QSizeF windowSize);

// Its size rules, for the dialog's QML.
class WhatsNewDialogLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QSizeF maxSize(qreal windowWidth, qreal windowHeight) const {
        return whatsNewDialogMaxSize(QSizeF(windowWidth, windowHeight));
    }
};

// Provides the root view's what's-new opener: the dialog opens as a modal route over the
// current page, closed by a tap outside.
void provideWhatsNewOpener(ProviderContainer& container);

} // namespace kestro
