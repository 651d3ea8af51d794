#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "data/models/media_source.h"

namespace kestro {

class SourceManager;

// The save of the forms that test first (WebDAV, SMB): the connection test with the unsaved
// source, then add or update. Answers the text the form shows under its card when nothing was
// stored, or none once the source is stored.
QCoro::Task<std::optional<QString>> testAndStoreSource(SourceManager& manager,
                                                       std::optional<MediaSource> existing,
                                                       MediaSource source);

// Adds a new source or updates the edited one; `editedFrom` is what the update is told the
// edited source's credential status was.
QCoro::Task<> storeFormSource(SourceManager& manager, bool isEdit, MediaSource source,
                              std::optional<CredentialStatus> editedFrom = std::nullopt);

// "Source "<name>" added successfully", for a new and an edited source alike.
QString sourceAddedText(const QString& name);

// What the view models of the forms that test first share: the saving flag, the text under the
// card and the tested save that sets them.
class TestedSourceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    ~TestedSourceFormModel() override;

    bool saving() const { return saving_; }
    QString errorText() const { return errorText_; }

signals:
    void changed();
    void saved(const QString& snackText);

protected:
    TestedSourceFormModel(SourceManager& manager, std::optional<MediaSource> existing,
                          QObject* parent);

    // Sets the saving flag and clears the last error.
    void beginSave();
    // Tests and stores `source`; emits saved() with the snack bar text, else clears the saving
    // flag and shows the failure. The flag stays set after a save: the host page closes the form.
    QCoro::Task<> testAndSave(MediaSource source);

    // Cleared when the form goes: a test or save that ends later touches nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SourceManager& manager_;
    std::optional<MediaSource> existing_;

private:
    bool saving_ = false;
    QString errorText_;
};

} // namespace kestro
