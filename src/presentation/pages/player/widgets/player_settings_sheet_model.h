#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class PlayQueueManager;
class SubtitleStyleNotifier;

// The playback settings sheet's view model. It keeps copies of the page's fit mode, rotation,
// statistics flag and orientation taken when the sheet opens; each pick writes the copy and
// then asks the page through a signal, so the highlight follows at once. The repeat mode and the
// subtitle style summary follow their holders; the two subtitle-rendering switches are read when
// the sheet opens and after its own actions.
class PlayerSettingsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The index of the fit mode in kVideoFitModes.
    Q_PROPERTY(int fitMode READ fitMode WRITE setFitMode NOTIFY changed)
    Q_PROPERTY(int quarterTurns READ quarterTurns WRITE setQuarterTurns NOTIFY changed)
    Q_PROPERTY(bool showStats READ showStats WRITE setShowStats NOTIFY changed)
    Q_PROPERTY(bool isLandscape READ isLandscape WRITE setIsLandscape NOTIFY changed)
    Q_PROPERTY(QStringList fitLabels READ fitLabels CONSTANT)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(int repeatMode READ repeatMode NOTIFY changed)
    Q_PROPERTY(QString styleSummary READ styleSummary NOTIFY changed)
    Q_PROPERTY(bool showsTextureRows READ showsTextureRows NOTIFY switchesChanged)
    Q_PROPERTY(bool textureOn READ textureOn NOTIFY switchesChanged)
    Q_PROPERTY(QString textureNote READ textureNote NOTIFY switchesChanged)
    Q_PROPERTY(bool effectsSimplified READ effectsSimplified NOTIFY switchesChanged)
    Q_PROPERTY(QString effectsNote READ effectsNote NOTIFY switchesChanged)
public:
    explicit PlayerSettingsSheetModel(QObject* parent = nullptr);
    ~PlayerSettingsSheetModel() override;

    int fitMode() const { return fitMode_; }
    void setFitMode(int mode);
    int quarterTurns() const { return quarterTurns_; }
    void setQuarterTurns(int turns);
    bool showStats() const { return showStats_; }
    void setShowStats(bool show);
    bool isLandscape() const { return isLandscape_; }
    void setIsLandscape(bool landscape);

    QStringList fitLabels() const;
    QStringList repeatLabels() const;
    int repeatMode() const;
    QString styleSummary() const;
    bool showsTextureRows() const;
    bool textureOn() const;
    QString textureNote() const;
    bool effectsSimplified() const;
    QString effectsNote() const;

    // Follows the queue and the style, and loads the effects switch when it has not yet.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void pickFit(int mode);
    Q_INVOKABLE void pickRepeat(int mode);
    Q_INVOKABLE void pickRotation(int turns);
    // "Portrait" (false) or "Landscape" (true); nothing when it is already so.
    Q_INVOKABLE void pickOrientation(bool landscape);
    Q_INVOKABLE void toggleStats();
    Q_INVOKABLE void toggleTexture();
    Q_INVOKABLE void toggleEffects();

signals:
    void changed();
    void switchesChanged();
    // The page's setters.
    void fitModeChosen(int mode);
    void rotationChosen(int turns);
    void showStatsChosen(bool show);
    void orientationToggled();

private:
    QCoro::Task<> rebuildAfter(QCoro::Task<> work);

    PlayQueueManager* queue_ = nullptr;
    SubtitleStyleNotifier* style_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    int fitMode_ = 0;
    int quarterTurns_ = 0;
    bool showStats_ = false;
    bool isLandscape_ = true;
    bool open_ = false;
};

} // namespace kestro
