#pragma once

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "domain/danmaku/danmaku_band_providers.h"
#include "presentation/widgets/danmaku/danmaku_overlay.h"

namespace kestro {

class PlayerPageController;
class SubtitleStyleNotifier;

// The player page's comment layer: the overlay fed from the page's comment holder, its
// display options and the subtitle band of what plays. The page binds the clock, the rate and
// the picture's geometry; the rest follows the controller.
class PlayerDanmakuLayer : public DanmakuOverlay {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::PlayerPageController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

public:
    explicit PlayerDanmakuLayer(QQuickItem* parent = nullptr);
    ~PlayerDanmakuLayer() override;

    PlayerPageController* controller() const { return controller_; }
    void setController(PlayerPageController* controller);

signals:
    void controllerChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    void follow();
    void pushComments();
    void pushConfig();
    // The band of the selected subtitles in the picture's rectangle; the selected ASS script
    // is watched while libmpv draws one.
    void pushBand();

    QPointer<PlayerPageController> controller_;
    QPointer<SubtitleStyleNotifier> style_;
    std::optional<AssScriptKey> scriptKey_;
    std::shared_ptr<SelectedAssScript> script_;
    QMetaObject::Connection scriptConnection_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace kestro
