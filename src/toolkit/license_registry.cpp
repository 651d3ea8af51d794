/*
 * Collects licence entries under one mutex and hands them out as a copy, so a caller can run the
 * text functions without holding the lock.
 */
#include "toolkit/license_registry.h"

#include <QMutex>

namespace kestro {

namespace {
QMutex registryMutex;
} // namespace

void LicenseRegistry::addLicense(QStringList packages, std::function<QString()> text) {
    QMutexLocker lock(&registryMutex);
    instance().entries_.push_back(Entry{std::move(packages), std::move(text)});
}

std::vector<LicenseRegistry::Entry> LicenseRegistry::licenses() {
    QMutexLocker lock(&registryMutex);
    return instance().entries_;
}

LicenseRegistry& LicenseRegistry::instance() {
    static LicenseRegistry registry;
    return registry;
}

} // namespace kestro
