/*
 * Translates Qt's reachability into connection kinds, both on request and as change notices. The
 * backend is loaded once, at construction; when none loads, current() answers unknown and watch()
 * registers nothing.
 */
#include "tamb_status/tamb_connectivity.h"

#include <QNetworkInformation>
#include <QObject>

namespace kestro {

namespace {
ConnectionKind kindOf(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return ConnectionKind::none;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return ConnectionKind::local;
    case QNetworkInformation::Reachability::Online:
        return ConnectionKind::online;
    case QNetworkInformation::Reachability::Unknown:
        return ConnectionKind::unknown;
    }
    return ConnectionKind::unknown;
}

class PlatformConnectivity final : public Connectivity {
public:
    PlatformConnectivity() {
        if (QNetworkInformation::loadDefaultBackend())
            info_ = QNetworkInformation::instance();
    }
    ~PlatformConnectivity() override { QObject::disconnect(connection_); }

    std::vector<ConnectionKind> current() const override {
        // The list holds exactly one kind, since Qt reports a single overall reachability; it is
        // never empty.
        return {info_ ? kindOf(info_->reachability()) : ConnectionKind::unknown};
    }

    void watch(OnChange onChange) override {
        // Cutting the old connection first keeps one listener at most. On the first call the
        // handle is still empty and this does nothing.
        QObject::disconnect(connection_);
        if (!info_)
            return;
        // The lambda owns the listener, and info_ is Qt's own instance, which outlives this
        // object; the destructor must therefore cut the connection.
        connection_ = QObject::connect(
            info_, &QNetworkInformation::reachabilityChanged, info_,
            [onChange = std::move(onChange)](QNetworkInformation::Reachability reachability) {
                onChange({kindOf(reachability)});
            });
    }

private:
    QNetworkInformation* info_ = nullptr;
    QMetaObject::Connection connection_;
};
} // namespace

std::shared_ptr<Connectivity> Connectivity::platform() {
    return std::make_shared<PlatformConnectivity>();
}

} // namespace kestro
