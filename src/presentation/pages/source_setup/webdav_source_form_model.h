#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

#include "data/models/media_source.h"
#include "presentation/pages/source_setup/source_form_rules.h"
#include "presentation/pages/source_setup/tested_source_save.h"

namespace kestro {

class SourceManager;

// The state of the WebDAV form: its fields and the save, which tests the connection first.
class WebDavSourceFormModel : public TestedSourceFormModel {
    Q_OBJECT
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

    WebDavFormFields& fields() { return fields_; }
    const WebDavFormFields& fields() const { return fields_; }
    bool advancedOpen() const { return advancedOpen_; }

    Q_INVOKABLE QString urlError() const;
    MediaSource sourceToSave() const;
    // Emits saved() with the snack bar text once stored; else shows the error text.
    QCoro::Task<> save();

private:
    // The stored custom headers, which the form does not show but keeps.
    TextMap storedHeaders_;
    WebDavFormFields fields_;
    bool advancedOpen_ = false;
};

} // namespace kestro
