#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/subtitle/subtitle_service.h"

namespace kestro {

// What the player page needs to open its sheets: which track rows the settings sheet offers,
// and the subtitle dialog's options with the pick that applies one. The sheets themselves open
// as modal routes from the page.
class PlayerSheetOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    // At least one real audio track.
    Q_INVOKABLE bool offersAudioTrack() const;
    // At least two real video tracks.
    Q_INVOKABLE bool offersVideoTrack() const;
    // The subtitle service's list now: "options" (maps of "id", "label", "selected", "bitmap"
    // and "unavailable") and "focusIndex"; empty options when there is nothing to pick.
    Q_INVOKABLE QVariantMap subtitleDialog();
    // Applies the option of that index of the last subtitleDialog().
    Q_INVOKABLE void pickSubtitle(int index);

private:
    std::vector<SubtitleTrackInfo> offered_;
};

} // namespace kestro
