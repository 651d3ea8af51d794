/*
 * Adds up counts of rows that still hold plaintext secrets and merges the classes they involve
 * into a duplicate-free list, ordered by first appearance.
 */
#include "domain/security/legacy_secrets_scan.h"

#include <QStringList>
#include <algorithm>

namespace kestro {

namespace {
void addOnce(std::vector<SecretClass>& classes, SecretClass secretClass) {
    if (std::find(classes.begin(), classes.end(), secretClass) == classes.end())
        classes.push_back(secretClass);
}
} // namespace

// The parameter hides the member of the same name, hence this->classes; the list portable, device,
// portable is stored as portable, device.
LegacySecretsScan::LegacySecretsScan(qint64 rows, std::vector<SecretClass> classes) : rows(rows) {
    for (SecretClass secretClass : classes)
        addOnce(this->classes, secretClass);
}

// Rows are summed without looking for overlap, so a row counted in both scans counts twice.
LegacySecretsScan LegacySecretsScan::operator+(const LegacySecretsScan& other) const {
    LegacySecretsScan sum(rows + other.rows, classes);
    for (SecretClass secretClass : other.classes)
        addOnce(sum.classes, secretClass);
    return sum;
}

std::vector<SecretClass>
LegacySecretsScan::classesToSeal(const std::vector<SecretFieldIntent>& intents) {
    std::vector<SecretClass> classes;
    for (const SecretFieldIntent& intent : intents) {
        if (intent.applicable && intent.value)
            addOnce(classes, intent.secretClass);
    }
    return classes;
}

QString LegacySecretsScan::toString() const {
    QStringList names;
    for (SecretClass secretClass : classes)
        names << toWire(secretClass);
    return QStringLiteral("LegacySecretsScan(rows: %1, classes: [%2])")
        .arg(rows)
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace kestro
