#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "data/models/media_source.h"
#include "presentation/pages/source_setup/source_form_rules.h"
#include "presentation/pages/source_setup/tested_source_save.h"

namespace kestro {

class SourceManager;

// The state of the SMB form: its fields, the name lookup of an IPv4 host and the tested save.
class SmbSourceFormModel : public TestedSourceFormModel {
    Q_OBJECT
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen CONSTANT)

public:
    // A machine's network name for an address; the address itself when it has none.
    using NameLookup = std::function<QCoro::Task<QString>(QString address)>;

    struct Prefill {
        QString host;
        std::optional<int> port;
        std::optional<QString> name;
    };

    SmbSourceFormModel(SourceManager& manager, NameLookup lookup,
                       std::optional<MediaSource> existing, std::optional<Prefill> prefill = {},
                       QObject* parent = nullptr);

    SmbFormFields& fields() { return fields_; }
    const SmbFormFields& fields() const { return fields_; }
    // Turning anonymous on clears the user name and password.
    void setAnonymous(bool anonymous);
    bool resolving() const { return resolving_; }
    bool advancedOpen() const { return advancedOpen_; }

    // The host field's editing is complete: an IPv4 host with no typed name is looked up.
    QCoro::Task<> lookUpName();
    // Validates, looks the name up when it is empty, tests and stores. Emits saved() with the
    // snack bar text once stored.
    QCoro::Task<> save();
    MediaSource sourceToSave() const;

private:
    NameLookup lookup_;
    SmbFormFields fields_;
    bool resolving_ = false;
    bool advancedOpen_ = false;
};

} // namespace kestro
