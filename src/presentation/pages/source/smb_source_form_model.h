#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/media_source.h"
#include "presentation/pages/source/source_form_rules.h"

namespace kestro {

class SourceManager;

// The state of the SMB form: its fields, the name lookup of an IPv4 host and the tested save.
class SmbSourceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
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
    ~SmbSourceFormModel() override;

    SmbFormFields& fields() { return fields_; }
    const SmbFormFields& fields() const { return fields_; }
    // Turning anonymous on clears the user name and password.
    void setAnonymous(bool anonymous);
    bool resolving() const { return resolving_; }
    bool saving() const { return saving_; }
    QString errorText() const { return errorText_; }
    bool advancedOpen() const { return advancedOpen_; }

    // The host field's editing is complete: an IPv4 host with no typed name is looked up.
    QCoro::Task<> lookUpName();
    // Validates, looks the name up when it is empty, tests and stores. Emits saved() with the
    // snack bar text once stored.
    QCoro::Task<> save();
    MediaSource sourceToSave() const;

signals:
    void changed();
    void saved(const QString& snackText);

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SourceManager& manager_;
    NameLookup lookup_;
    std::optional<MediaSource> existing_;
    SmbFormFields fields_;
    bool resolving_ = false;
    bool saving_ = false;
    bool advancedOpen_ = false;
    QString errorText_;
};

} // namespace kestro
