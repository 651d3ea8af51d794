#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "data/models/media_source.h"
#include "presentation/pages/source/source_form_rules.h"

namespace kestro {

class SourceManager;

// The state of the WebDAV form: its fields and the save, which tests the connection first.
class WebDavSourceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen CONSTANT)

public:
    struct Prefill {
        QString host;
        std::optional<int> port;
        std::optional<bool> isHttps;
        std::optional<QString> name;
    };

    WebDavSourceFormModel(SourceManager& manager, std::optional<MediaSource> existing,
                          std::optional<Prefill> prefill = {}, QObject* parent = nullptr);
    ~WebDavSourceFormModel() override;

    WebDavFormFields& fields() { return fields_; }
    const WebDavFormFields& fields() const { return fields_; }
    bool saving() const { return saving_; }
    QString errorText() const { return errorText_; }
    bool advancedOpen() const { return advancedOpen_; }

    Q_INVOKABLE QString urlError() const;
    MediaSource sourceToSave() const;
    // Emits saved() with the snack bar text once stored; else shows the error text.
    QCoro::Task<> save();

signals:
    void changed();
    void saved(const QString& snackText);

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SourceManager& manager_;
    std::optional<MediaSource> existing_;
    // The stored custom headers, which the form does not show but keeps.
    TextMap storedHeaders_;
    WebDavFormFields fields_;
    bool saving_ = false;
    bool advancedOpen_ = false;
    QString errorText_;
};

} // namespace kestro
