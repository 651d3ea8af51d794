#include "toolkit/license_registry.h"

#include <QMutex>

namespace kestro {

namespace {
QMutex registryMutex;
std::vector<LicenseRegistry::Entry>& entries() {
    static std::vector<LicenseRegistry::Entry> all;
    return all;
}
} // namespace

void LicenseRegistry::addLicense(QStringList packages, std::function<QString()> text) {
    QMutexLocker lock(&registryMutex);
    entries().push_back(Entry{std::move(packages), std::move(text)});
}

std::vector<LicenseRegistry::Entry> LicenseRegistry::licenses() {
    QMutexLocker lock(&registryMutex);
    return entries();
}

void LicenseRegistry::resetForTesting() {
    QMutexLocker lock(&registryMutex);
    entries().clear();
}

} // namespace kestro
