/*
 * Gives the keystore tests a registered plug-in, short calls for its methods and builders for the
 * reply maps they expect. A call goes through the private messenger to the plug-in and blocks
 * until the answer is there, which reply() then unwraps into a map. The builders produce complete
 * maps, so comparing with them also proves that nothing else was in the answer.
 */
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <ostream>

#include "host/plugins/channel_call.h"
#include "kestro_keystore_plugin.h"
#include "support/temp_dir.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

// Reply maps in failure messages.
inline void PrintTo(const QVariantMap& map, std::ostream* out) {
    // The function stands outside kestro::test because GoogleTest finds it through the namespace
    // of the printed type, and Qt's types are global.
    QString text;
    QDebug(&text).nospace() << map;
    *out << text.toStdString();
}

namespace kestro::test {

// The keystore plug-in registered on a private messenger, with the app's folders in a fresh
// temporary folder (the fallback files go to its data/Kestro/vault).
class KeystoreTest : public TempDirTest {
protected:
    // The temporary folders come from the base class and the messenger and registry are members,
    // so all of them exist before the plug-in registers.
    KeystoreTest() {
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }

    ChannelReply call(const QString& method, const QVariant& arguments = QVariantMap()) {
        return callChannel(messenger, QStringLiteral("com.kestro.keystore"), method, arguments);
    }
    // The reply map of a call that must answer with a value.
    QVariantMap reply(const QString& method, const QVariant& arguments = QVariantMap()) {
        // The expectation does not stop the test. An error or not-implemented answer yields an
        // empty map, so the caller's own comparison normally fails too.
        const ChannelReply answer = call(method, arguments);
        EXPECT_EQ(answer.kind, ChannelReply::Kind::value) << method.toStdString();
        return answer.map();
    }

    QVariantMap read(const QString& kid) {
        return reply(QStringLiteral("read"), QVariantMap{{"kid", kid}});
    }
    // The class is fixed to "portable". Tests that need "device", a service or malformed arguments
    // build their own map for reply().
    QVariantMap write(const QString& kid, const QByteArray& dek, bool allowFileFallback = false) {
        return reply(QStringLiteral("write"),
                     QVariantMap{{"kid", kid},
                                 {"dek", dek},
                                 {"class", QStringLiteral("portable")},
                                 {"allowFileFallback", allowFileFallback}});
    }
    QVariantMap remove(const QString& kid) {
        return reply(QStringLiteral("delete"), QVariantMap{{"kid", kid}});
    }
    QVariantMap list() { return reply(QStringLiteral("list")); }

    // Only composes the path and creates nothing, so tests can use it to check that the folder
    // does not exist.
    QString vaultDir() const { return xdg.appDataDir() + QStringLiteral("/vault"); }
    QString keyFile(const QString& kid) const { return vaultDir() + "/" + kid + ".raw"; }

    // Makes a repeatable 32-byte key. Byte i is seed * 7 + i * 13 modulo 256, so key(1) starts 7,
    // 20, 33. Both factors are odd, so the bytes within a key all differ, and two seeds never
    // share a first byte.
    static QByteArray key(char seed) {
        QByteArray bytes(32, Qt::Uninitialized);
        for (int i = 0; i < 32; ++i)
            bytes[i] = char(seed * 7 + i * 13);
        return bytes;
    }

    static QVariantMap status(const char* name) {
        return {{QStringLiteral("status"), QString::fromLatin1(name)}};
    }
    static QVariantMap status(const char* name, const QVariantMap& error) {
        return {{QStringLiteral("status"), QString::fromLatin1(name)},
                {QStringLiteral("error"), error}};
    }
    static QVariantMap failedWrite(int attempts, const QVariantMap& error) {
        return {{QStringLiteral("status"), QStringLiteral("failed")},
                {QStringLiteral("attempts"), qint64(attempts)},
                {QStringLiteral("error"), error}};
    }
    static QVariantMap code(const char* name) {
        return {{QStringLiteral("code"), QString::fromLatin1(name)}};
    }
    static QVariantMap code(const char* name, qint64 platformCode) {
        return {{QStringLiteral("code"), QString::fromLatin1(name)},
                {QStringLiteral("platformCode"), platformCode}};
    }
    static QVariantMap found(const QByteArray& bytes, const char* protection) {
        return {{QStringLiteral("status"), QStringLiteral("found")},
                {QStringLiteral("bytes"), bytes},
                {QStringLiteral("protection"), QString::fromLatin1(protection)}};
    }

    // The registry is built from the messenger, so the messenger must be declared first. It is
    // then also destroyed last.
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
};

} // namespace kestro::test
