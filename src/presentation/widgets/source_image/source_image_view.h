#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <optional>

#include "core/network/cancel_token.h"
#include "presentation/widgets/source_image/source_image_decode.h"

namespace kestro {

// The picture of a file on a source, read by the app's byte loader and decoded on the
// picture workers: SVG at the size it is shown, GIF and WebP animated at full size, HEIC and
// HEIF through libheif, anything else at `cacheWidth`. Only the newest read counts: a change
// of source or path cancels the running one ("source changed"), and so does the item's end
// ("disposed"). Turns and fit only redraw. SourceImage.qml adds the loading and error views.
class SourceImageView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceIdChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(int cacheWidth READ cacheWidth WRITE setCacheWidth NOTIFY cacheWidthChanged)
    // Below 0: no limit.
    Q_PROPERTY(qint64 maxBytes READ maxBytes WRITE setMaxBytes NOTIFY maxBytesChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns WRITE setQuarterTurns NOTIFY quarterTurnsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The failure in the user's words while the status is Failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    // The pixels of the frame on screen.
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY frameChanged)
    // Frames shown since the picture loaded: more than one only for a running animation.
    Q_PROPERTY(int shownFrames READ shownFrames NOTIFY frameChanged)
public:
    enum class Fit { Contain, Cover };
    Q_ENUM(Fit)
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit SourceImageView(QQuickItem* parent = nullptr);
    ~SourceImageView() override;

    const QString& sourceId() const { return sourceId_; }
    void setSourceId(const QString& sourceId);
    const QString& path() const { return path_; }
    void setPath(const QString& path);
    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    Fit fit() const { return fit_; }
    void setFit(Fit fit);
    int cacheWidth() const { return cacheWidth_; }
    void setCacheWidth(int width);
    qint64 maxBytes() const { return maxBytes_; }
    void setMaxBytes(qint64 maxBytes);
    int quarterTurns() const { return quarterTurns_; }
    void setQuarterTurns(int turns);
    Status status() const { return status_; }
    const QString& errorText() const { return errorText_; }
    QSize decodedSize() const { return frame_.size(); }
    int shownFrames() const { return shownFrames_; }

    // Reads the file again; what the error view's retry runs.
    Q_INVOKABLE void retry();

signals:
    void sourceIdChanged();
    void pathChanged();
    void titleChanged();
    void fitChanged();
    void cacheWidthChanged();
    void maxBytesChanged();
    void quarterTurnsChanged();
    void statusChanged();
    void frameChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // Cancels the running read with `reason` and starts a new one on the next turn of the
    // loop, so that a source and a path set together read once.
    void reload(const QString& reason);
    void startPending();
    QCoro::Task<> read(quint64 generation, CancelToken token);
    // Decodes the stored bytes; keeps the frame on screen until the new one is ready.
    void decode();
    QCoro::Task<> decodeStill(quint64 generation, QByteArray bytes, PictureKind kind, int width,
                              QSize box);
    QCoro::Task<> showFrames(quint64 generation, std::shared_ptr<AnimatedFrames> frames);
    void showFrame(QImage frame);
    void fail(std::exception_ptr error);
    void setStatus(Status status);
    // The device pixels of the box the picture fits, turned as it is drawn.
    QSize vectorBox() const;

    QString sourceId_;
    QString path_;
    QString title_;
    Fit fit_ = Fit::Contain;
    int cacheWidth_ = 0;
    qint64 maxBytes_ = -1;
    int quarterTurns_ = 0;

    Status status_ = Status::Loading;
    QString errorText_;
    std::optional<QByteArray> bytes_;
    std::optional<CancelToken> cancelToken_;
    bool pending_ = false;
    // Raised by every read; a decode belongs to the read it started under.
    quint64 readGeneration_ = 0;
    // Raised by every decode, so only the newest one shows.
    quint64 decodeGeneration_ = 0;
    QSize vectorRendered_;
    std::shared_ptr<void> frameTimer_;

    QImage frame_;
    bool frameDirty_ = false;
    int shownFrames_ = 0;
};

} // namespace kestro
