#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/subtitle/subtitle_notifier.h"

namespace kestro {

// What the player page needs to open its sheets: which track rows the settings sheet offers,
// and the subtitle dialog's options with the pick that applies one. The sheets themselves open
// as modal routes from the page.
class PlayerSheetOpener : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // What the OSD fallback notice needs of the subtitle choice: whether a track is on, the
    // selected image track that cannot be drawn here ("" for none), and the user's picks.
    Q_PROPERTY(bool subtitleSelected READ subtitleSelected NOTIFY subtitlesChanged)
    Q_PROPERTY(QString undrawableImageTrackId READ undrawableImageTrackId NOTIFY subtitlesChanged)
    Q_PROPERTY(int subtitlePickCount READ subtitlePickCount NOTIFY subtitlesChanged)
public:
    explicit PlayerSheetOpener(QObject* parent = nullptr);

    // Follows the subtitles of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    bool subtitleSelected() const;
    QString undrawableImageTrackId() const;
    int subtitlePickCount() const { return subtitlePicks_; }

    // At least one real audio track.
    Q_INVOKABLE bool offersAudioTrack() const;
    // At least two real video tracks.
    Q_INVOKABLE bool offersVideoTrack() const;
    // The subtitle service's list now: "options" (maps of "id", "label", "selected", "bitmap"
    // and "unavailable") and "focusIndex"; empty options when there is nothing to pick.
    Q_INVOKABLE QVariantMap subtitleDialog();
    // Applies the option of that index of the last subtitleDialog().
    Q_INVOKABLE void pickSubtitle(int index);

signals:
    void subtitlesChanged();

private:
    std::vector<SubtitleTrackInfo> offered_;
    int subtitlePicks_ = 0;
};

} // namespace kestro
