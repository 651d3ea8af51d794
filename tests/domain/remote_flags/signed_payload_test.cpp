/*
 * Checks the verification of detached Ed25519 signatures against a list of named keys. A public
 * key comes in as base64 through parseTrustedKey, which screens it; the signature text is decoded
 * by decodeDetachedSignature; verifyDetached then answers the key that matched, or nothing.
 * Signatures come from published vectors, from a signer helper and from the openssl tool, so the
 * code is not tested only against its own helper.
 */
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "domain/remote_flags/signed_payload.h"
#include "support/ed25519_signer.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Builds the key directly, without the screening of parseTrustedKey. The fingerprint is computed
// the same way the tests expect it back, because verifyDetached's answer is compared with this
// object as a whole.
TrustedKey keyOf(const QString& name, const QByteArray& publicKey) {
    return TrustedKey{name, publicKey, ed25519Fingerprint(publicKey)};
}

// RFC 8032, section 7.1, tests 1 to 3: secret, public key, message, signature.
struct Rfc8032Case {
    const char* secret;
    const char* publicKey;
    const char* message;
    const char* signature;
};
const Rfc8032Case kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
     "9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
     "11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984"
     "dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(SignedPayloadTest, VerifiesTheRfc8032VectorsAndRefusesAnyChangedByte) {
    for (const Rfc8032Case& c : kRfc8032) {
        // Checks the signer helper itself: it must derive the published public key from the
        // secret, as the other tests lean on it.
        EXPECT_EQ(Ed25519Signer(hex(c.secret)).publicKey(), hex(c.publicKey));
        const std::optional<TrustedKey> key = parseTrustedKey("primary", hex(c.publicKey).toBase64());
        ASSERT_TRUE(key);
        const QByteArray message = hex(c.message);
        const QByteArray signature = hex(c.signature);
        EXPECT_EQ(runTask(verifyDetached(message, signature.toBase64(), {*key})), key);
        QByteArray changed = signature;
        // A signature is 64 bytes, R followed by S, and byte 10 lies in R. One flipped bit there
        // must be enough to refuse it.
        changed[10] = char(changed[10] ^ 0x01);
        EXPECT_EQ(runTask(verifyDetached(message, changed.toBase64(), {*key})), std::nullopt);
        // The reverse case: the signature is intact, but the message has grown by one byte.
        EXPECT_EQ(runTask(verifyDetached(message + 'x', signature.toBase64(), {*key})),
                  std::nullopt);
    }
}

TEST(SignedPayloadTest, ScreensWeakAndMalformedKeys) {
    // An encoded key is the y coordinate in little-endian order, with the sign of x in the top bit
    // of byte 31. These bytes spell the field prime 2^255 - 19: low byte 0xed (256 - 19 = 237),
    // then 0xff up to the last byte, 0x7f.
    QByteArray highY(32, char(0xff));
    highY[0] = char(0xed);
    highY[31] = char(0x7f);
    QByteArray highYSigned = highY;
    // Sets the sign bit on the same y: 0x7f with 0x80 added is 0xff. The screen has to look at y
    // without that bit, or this form would slip past.
    highYSigned[31] = char(0xff);
    QByteArray one(32, '\0');
    one[0] = 1;
    QByteArray oneSigned = one;
    oneSigned[31] = char(0x80);
    const QByteArray order8 = hex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05");
    const struct {
        const char* name;
        QByteArray bytes;
        bool weak;
    } cases[] = {
        {"all zero", QByteArray(32, '\0'), true},
        {"identity", one, true},
        {"identity, sign bit set", oneSigned, true},
        {"y = p", highY, true},
        {"y = p, sign bit set", highYSigned, true},
        {"order 8", order8, true},
        {"31 bytes", Ed25519Signer().publicKey().left(31), true},
        {"a fresh key", Ed25519Signer().publicKey(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWeakEd25519PublicKey(c.bytes), c.weak) << c.name;
        // Parsing has to refuse exactly the keys the predicate flags. A key of the wrong length
        // counts among them, as the 31-byte row shows.
        EXPECT_EQ(parseTrustedKey("primary", c.bytes.toBase64()).has_value(), !c.weak) << c.name;
    }
    const QByteArray strong = Ed25519Signer().publicKey();
    // Blanks and a line break around the base64 text are dropped before decoding, so a key pasted
    // from a file still parses.
    const std::optional<TrustedKey> key = parseTrustedKey("backup", "  " + strong.toBase64() + "\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->fingerprint.size(), 16);
    // The text form gives the name and the 16-character fingerprint, not the key bytes.
    EXPECT_EQ(key->toString(), "TrustedKey(backup, " + key->fingerprint + ")");
    EXPECT_FALSE(parseTrustedKey("primary", ""));
    EXPECT_FALSE(parseTrustedKey("primary", "not*base64*at*all*but*forty*four*chars*long"));
}

TEST(SignedPayloadTest, ReadsSignatureFilesStrictly) {
    const Ed25519Signer signer;
    const QByteArray payload = "{\"schema\":1}";
    const QByteArray bare = signer.sign(payload).toBase64();
    const TrustedKey key = keyOf("primary", signer.publicKey());
    EXPECT_EQ(runTask(verifyDetached(payload, bare + "\n", {key})), key);
    EXPECT_EQ(runTask(verifyDetached(payload, bare, {key})), key);
    // The size limit applies to the text as it comes, padding included. A signature is 88 base64
    // characters, so 937 spaces make 1025 bytes and are refused, while 936 make 1024 and pass.
    EXPECT_EQ(decodeDetachedSignature(bare + QByteArray(1025 - bare.size(), ' ')), std::nullopt);
    EXPECT_TRUE(decodeDetachedSignature(bare + QByteArray(1024 - bare.size(), ' ')));
    // The last group of four characters holds a single byte, since 64 = 21 * 3 + 1. Dropping it
    // leaves 84 characters, which decode to 63 bytes.
    EXPECT_EQ(decodeDetachedSignature(bare.left(bare.size() - 4)), std::nullopt); // 63 bytes
    // Two bytes outside ASCII after a valid signature spoil the whole text; they are not skipped.
    EXPECT_EQ(decodeDetachedSignature(bare + "\xc3\xa9"), std::nullopt);
    EXPECT_EQ(decodeDetachedSignature({}), std::nullopt);
}

TEST(SignedPayloadTest, AnswersTheFirstKeyThatVerifies) {
    const Ed25519Signer primary;
    const Ed25519Signer backup;
    const QByteArray payload = "document";
    const TrustedKey primaryKey = keyOf("primary", primary.publicKey());
    const TrustedKey backupKey = keyOf("backup", backup.publicKey());
    // The key that fits is second in the list, so a failed check against the first must not end
    // the search. The answer also tells the caller which key it was.
    EXPECT_EQ(runTask(verifyDetached(payload, backup.signatureFile(payload), {primaryKey, backupKey})),
              backupKey);
    EXPECT_EQ(runTask(verifyDetached(payload, Ed25519Signer().signatureFile(payload),
                                     {primaryKey, backupKey})),
              std::nullopt);
}

TEST(SignedPayloadTest, NoKeysAnswerWithoutAWorker) {
    // The pool's one thread is held: anything sent to it would never answer.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    pool.start([&] { release.acquire(); });
    const Ed25519Signer signer;
    // With an empty list there is nothing to check, so the answer must come before any work is
    // queued.
    EXPECT_EQ(runTask(verifyDetached("x", signer.signatureFile("x"), {}, &pool)), std::nullopt);
    // Here a key exists but the text does not decode as a signature, which also has to be settled
    // before the pool is used.
    EXPECT_EQ(runTask(verifyDetached("x", "garbage", {keyOf("primary", signer.publicKey())}, &pool)),
              std::nullopt);
    // The held task must be let go before waitForDone(), which would otherwise block forever.
    // Waiting here also ends the task before the semaphore it refers to is destroyed.
    release.release();
    pool.waitForDone();
}

TEST(SignedPayloadTest, VerifiesASignatureMadeByTheOpensslTool) {
    TempDir dir;
    const QByteArray payload = "{\"schema\":1,\"rev\":3}\n";
    const QString payloadPath = dir.writeFile("doc.json", payload);
    const QString keyPath = dir.filePath("key.pem");
    const QString sigPath = dir.filePath("doc.sig");
    QProcess genkey;
    genkey.start("openssl", {"genpkey", "-algorithm", "ed25519", "-out", keyPath});
    // waitForFinished() is also false when the tool cannot be started, so a machine without
    // openssl on its path fails here and not in a later step.
    ASSERT_TRUE(genkey.waitForFinished(20000) && genkey.exitCode() == 0);
    QProcess sign;
    // Ed25519 signs the message itself and not a digest made beforehand, which is what -rawin asks
    // for.
    sign.start("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", keyPath, "-in", payloadPath,
                           "-out", sigPath});
    ASSERT_TRUE(sign.waitForFinished(20000) && sign.exitCode() == 0) << sign.readAllStandardError().toStdString();
    QProcess pub;
    pub.start("openssl", {"pkey", "-in", keyPath, "-pubout", "-outform", "DER"});
    ASSERT_TRUE(pub.waitForFinished(20000) && pub.exitCode() == 0);
    const QByteArray der = pub.readAllStandardOutput();
    const QByteArray raw = der.right(32); // the DER prefix of an Ed25519 key is 12 bytes
    const std::optional<TrustedKey> key = parseTrustedKey("primary", raw.toBase64());
    ASSERT_TRUE(key);
    // The tool writes the signature as raw bytes, whereas verifyDetached expects base64 text,
    // hence the conversion.
    EXPECT_EQ(runTask(verifyDetached(payload, dir.readFile("doc.sig").toBase64(), {*key})), key);
}

} // namespace
} // namespace kestro::test
