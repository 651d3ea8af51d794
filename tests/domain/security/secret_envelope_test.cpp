/*
 * Pins the format in which secrets are stored. A value becomes compact JSON and is encrypted with
 * AES-GCM under a 32-byte key and a 12-byte nonce, with the 16-byte tag after the ciphertext;
 * scope, owner id, field and key id enter as additional authenticated data. Fixed keys and nonces
 * let envelopes computed elsewhere be opened here, and the other tests damage single parts to see
 * which failure follows. Bad stored data gives a SecretEnvelopeException with a reason, or false
 * from a key check, while wrong arguments on sealing give an ArgumentError.
 */
#include <gtest/gtest.h>

#include "domain/security/secret_envelope.h"

namespace kestro {
namespace {

// Fills 32 bytes counting up from first, so keyBytes() is 0 to 31 and keyBytes(1) is 1 to 32.
// Different starts give different keys of the right length, without randomness.
QByteArray keyBytes(char first = 0) {
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = char(first + i);
    return key;
}

// The nonce that belongs to the stored vectors, bytes 0xA0 to 0xAB. It serves for opening only,
// since seal() takes no nonce and draws its own.
QByteArray fixedNonce() {
    QByteArray nonce(12, Qt::Uninitialized);
    for (int i = 0; i < 12; ++i)
        nonce[i] = char(0xA0 + i);
    return nonce;
}

const QString kKid = QStringLiteral("0123456789abcdef0123456789abcdef");
const SecretLocator kPassword{SecretScope::source, QStringLiteral("src-1"),
                              QStringLiteral("password")};

// Expects open() to refuse and gives back the reason. Only the envelope's own exception is caught,
// so any other type fails the calling test. If the envelope opens, ADD_FAILURE has already failed
// the test, and the value returned after it cannot hide that, even where malformed was expected.
SecretEnvelopeFailure failureOf(const SecretLocator& locator, const QByteArray& dek,
                                const SealedSecret& sealed) {
    try {
        SecretEnvelope::open(locator, dek, sealed);
    } catch (const SecretEnvelopeException& e) {
        return e.failure;
    }
    ADD_FAILURE() << "opened " << sealed.toString().toStdString();
    return SecretEnvelopeFailure::malformed;
}

// Envelopes computed outside this program (Python's cryptography AESGCM) from the format:
// they pin the labels, the AAD layout, the JSON plaintext and the ct-then-tag order, so that
// stored envelopes stay readable.
struct GoldenEnvelope {
    const char* name;
    SecretLocator locator;
    QString kid;
    const char* ctHex;
    SecretValue value;
};

TEST(SecretEnvelopeTest, GoldenEnvelopesOpenToTheirValues) {
    const GoldenEnvelope vectors[] = {
        {"text", kPassword, kKid, "c42f250bf5d5168b49e9f783254645025e9aca484c7ddd458a",
         QStringLiteral("hunter2")},
        {"fields in order",
         {SecretScope::source, QStringLiteral("dav-7"), QStringLiteral("customHeaders")},
         kKid,
         "9d3a240011a469da0c47bdf16618a3fc5c8e1873f1d23218be3404ac5081577c0e20ea1f233b412039f15dc1"
         "f49d35a6",
         SecretFields{{QStringLiteral("X-Token"), QStringLiteral("abc")},
                      {QStringLiteral("Accept"), QStringLiteral("*/*")}}},
        {"comment server, non-ASCII",
         {SecretScope::danmakuServer, QStringLiteral("srv"), QStringLiteral("headerValue")},
         QStringLiteral("k-2_"),
         "c45a194c37ae709fa1d96551ab586a688b2ac4479d249897bb49b384c15b",
         QString::fromUtf8("Bearer \xc3\xbc\xe2\x82\xac")},
        {"empty text", kPassword, kKid, "c49bccc4d29af7e8d6d46094b65d07cc56f3", QString()},
    };
    for (const auto& golden : vectors) {
        SCOPED_TRACE(golden.name);
        const SealedSecret sealed{1, golden.kid, fixedNonce(), QByteArray::fromHex(golden.ctHex)};
        EXPECT_EQ(SecretEnvelope::open(golden.locator, keyBytes(), sealed), golden.value);
        // Sealing anew gives a ciphertext of the same length (plaintext + 16) that opens too.
        const SealedSecret fresh =
            SecretEnvelope::seal(golden.locator, keyBytes(), golden.kid, golden.value);
        // The bytes cannot be compared, because the new nonce changes them. Equal length still
        // shows that the plaintext is encoded as compactly as in the stored vector.
        EXPECT_EQ(fresh.ct.size(), sealed.ct.size());
        EXPECT_EQ(fresh.nonce.size(), 12);
        EXPECT_EQ(SecretEnvelope::open(golden.locator, keyBytes(), fresh), golden.value);
    }
}

TEST(SecretEnvelopeTest, AadAndKeyCheckFollowTheFixedLayout) {
    // The 00 bytes in the expected hex separate the parts. Any change of label, order or separator
    // would make every stored envelope fail its authentication, since the tag covers these bytes.
    EXPECT_EQ(
        SecretEnvelope::aad(kPassword, kKid).toHex(),
        QByteArray("6b657374726f2e7365637265742e763100736f75726365007372632d31007061737377"
                   "6f7264003031323334353637383961626364656630313233343536373839616263646566"));
    const QByteArray goldenCheck =
        QByteArray::fromHex("8d7d0f5937a42fc90310eba72a19a8bb13c7ee748abe6db1fa7c8904bd4124cce674");
    // A stored key check must keep verifying too, so this one is held as fixed bytes and not
    // sealed by the code under test.
    EXPECT_TRUE(SecretEnvelope::verifyCheck(goldenCheck, keyBytes(), kKid, fixedNonce()));

    const VaultKeyCheck check = SecretEnvelope::sealCheck(keyBytes(), kKid);
    EXPECT_TRUE(SecretEnvelope::verifyCheck(check.ct, keyBytes(), kKid, check.nonce));
    // From here on one thing is wrong at a time: first the key bytes, then the key id, which is
    // bound by the authenticated data even though the key itself is right.
    EXPECT_FALSE(SecretEnvelope::verifyCheck(check.ct, keyBytes(1), kKid, check.nonce));
    EXPECT_FALSE(
        SecretEnvelope::verifyCheck(check.ct, keyBytes(), QStringLiteral("other"), check.nonce));
    // Wrong lengths answer false and do not throw: a 31-byte key, 15 bytes that cannot even hold a
    // tag, and an 11-byte nonce. This differs from open(), where a key of the wrong length is an
    // ArgumentError.
    EXPECT_FALSE(SecretEnvelope::verifyCheck(check.ct, keyBytes().left(31), kKid, check.nonce));
    EXPECT_FALSE(SecretEnvelope::verifyCheck(check.ct.left(15), keyBytes(), kKid, check.nonce));
    EXPECT_FALSE(SecretEnvelope::verifyCheck(check.ct, keyBytes(), kKid, check.nonce.left(11)));
    // A stored kid with a NUL in it is a broken check, and a broken envelope.
    const QString nulKid = kKid + QChar(0);
    // Building the authenticated data refuses a NUL with an ArgumentError, so verifyCheck has to
    // turn that into a plain false.
    EXPECT_NO_THROW(
        EXPECT_FALSE(SecretEnvelope::verifyCheck(check.ct, keyBytes(), nulKid, check.nonce)));
    const SealedSecret sealedPassword =
        SecretEnvelope::seal(kPassword, keyBytes(), kKid, QStringLiteral("pw"));
    // The same key id would be an ArgumentError when sealing. On opening it comes from stored
    // data, so it is reported as a malformed envelope.
    EXPECT_EQ(failureOf(kPassword, keyBytes(),
                        SealedSecret{1, nulKid, sealedPassword.nonce, sealedPassword.ct}),
              SecretEnvelopeFailure::malformed);
    // So is a row read back with a NUL in its owner id or field name.
    for (const SecretLocator& nulPlace :
         {SecretLocator{SecretScope::source, kPassword.ownerId + QChar(0), kPassword.field},
          SecretLocator{SecretScope::source, kPassword.ownerId, kPassword.field + QChar(0)}}) {
        EXPECT_EQ(failureOf(nulPlace, keyBytes(), sealedPassword), SecretEnvelopeFailure::malformed);
    }

    // A key check never opens as a secret, and a secret never passes as a key check.
    EXPECT_EQ(failureOf(kPassword, keyBytes(), SealedSecret{1, kKid, check.nonce, check.ct}),
              SecretEnvelopeFailure::authentication);
    // Seals a text as an ordinary secret under the same key and key id. Having the right key is
    // not enough for it to pass as a check.
    const SealedSecret secret =
        SecretEnvelope::seal(kPassword, keyBytes(), kKid, QStringLiteral("kestro-vault-check"));
    EXPECT_FALSE(SecretEnvelope::verifyCheck(secret.ct, keyBytes(), kKid, secret.nonce));
}

TEST(SecretEnvelopeTest, ATamperedEnvelopeNeverOpens) {
    const SecretValue value = QStringLiteral("correct horse battery staple");
    const SealedSecret sealed = SecretEnvelope::seal(kPassword, keyBytes(), kKid, value);
    // The untouched envelope has to open first; otherwise the failures below would prove nothing
    // about the damage.
    ASSERT_EQ(SecretEnvelope::open(kPassword, keyBytes(), sealed), value);

    // Every single byte of the nonce and of the ciphertext with its tag.
    for (qsizetype i = 0; i < sealed.nonce.size(); ++i) {
        SealedSecret damaged = sealed;
        // A single flipped bit in the nonce is enough, as the nonce goes into both the key stream
        // and the tag.
        damaged.nonce[i] = char(damaged.nonce[i] ^ 0x01);
        EXPECT_EQ(failureOf(kPassword, keyBytes(), damaged), SecretEnvelopeFailure::authentication)
            << "nonce byte " << i;
    }
    for (qsizetype i = 0; i < sealed.ct.size(); ++i) {
        SealedSecret damaged = sealed;
        // The loop runs over the tag as well, because ct holds the ciphertext and the tag in one
        // array.
        damaged.ct[i] = char(damaged.ct[i] ^ 0x80);
        EXPECT_EQ(failureOf(kPassword, keyBytes(), damaged), SecretEnvelopeFailure::authentication)
            << "ct byte " << i;
    }

    struct Case {
        const char* name;
        SecretLocator locator;
        SealedSecret sealed;
        QByteArray dek;
        SecretEnvelopeFailure expected;
    };
    // Applies a change to a copy, so each row of the table starts from the same intact envelope
    // and differs from it in one point.
    auto with = [&](auto change) {
        SealedSecret copy = sealed;
        change(copy);
        return copy;
    };
    // The expected reason shows at which step an envelope is refused. The text has 28 characters,
    // so ct is 28 + 2 + 16 = 46 bytes. Cut to 45 or 16 bytes it could still hold a tag and fails
    // only at authentication; at 15 bytes or none it is malformed. A nonce that is not 12 bytes
    // long is malformed too, and versions 0 and 2 are both refused, so the version is not just an
    // upper limit.
    const Case cases[] = {
        {"other scope",
         {SecretScope::danmakuServer, kPassword.ownerId, kPassword.field},
         sealed,
         keyBytes(),
         SecretEnvelopeFailure::authentication},
        {"other owner",
         {kPassword.scope, QStringLiteral("src-2"), kPassword.field},
         sealed,
         keyBytes(),
         SecretEnvelopeFailure::authentication},
        {"other field",
         {kPassword.scope, kPassword.ownerId, QStringLiteral("bearerToken")},
         sealed,
         keyBytes(),
         SecretEnvelopeFailure::authentication},
        // Relabelled with another key's id, even one that names the same key bytes.
        {"other kid", kPassword, with([](SealedSecret& s) { s.kid = QStringLiteral("k2"); }),
         keyBytes(), SecretEnvelopeFailure::authentication},
        {"other key", kPassword, sealed, keyBytes(7), SecretEnvelopeFailure::authentication},
        {"version 2", kPassword, with([](SealedSecret& s) { s.v = 2; }), keyBytes(),
         SecretEnvelopeFailure::unsupportedVersion},
        {"version 0", kPassword, with([](SealedSecret& s) { s.v = 0; }), keyBytes(),
         SecretEnvelopeFailure::unsupportedVersion},
        {"tag cut short", kPassword, with([](SealedSecret& s) { s.ct.chop(1); }), keyBytes(),
         SecretEnvelopeFailure::authentication},
        {"tag alone", kPassword, with([](SealedSecret& s) { s.ct = s.ct.right(16); }), keyBytes(),
         SecretEnvelopeFailure::authentication},
        {"shorter than a tag", kPassword, with([](SealedSecret& s) { s.ct = s.ct.left(15); }),
         keyBytes(), SecretEnvelopeFailure::malformed},
        {"empty ct", kPassword, with([](SealedSecret& s) { s.ct.clear(); }), keyBytes(),
         SecretEnvelopeFailure::malformed},
        {"11-byte nonce", kPassword, with([](SealedSecret& s) { s.nonce.chop(1); }), keyBytes(),
         SecretEnvelopeFailure::malformed},
        {"13-byte nonce", kPassword, with([](SealedSecret& s) { s.nonce.append('\0'); }),
         keyBytes(), SecretEnvelopeFailure::malformed},
        {"bytes appended", kPassword, with([](SealedSecret& s) { s.ct.append("xx"); }), keyBytes(),
         SecretEnvelopeFailure::authentication},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.locator, c.dek, c.sealed), c.expected) << c.name;
    }
}

TEST(SecretEnvelopeTest, DecryptedBytesOfTheWrongShapeAreMalformed) {
    // Correctly sealed envelopes (made outside this program) whose plaintext is not the JSON
    // of a text or of named texts.
    const std::pair<const char*, const char*> vectors[] = {
        {"number", "d22ac72a64be9d35d31647fcaf1d7eee78b5"},
        {"boolean", "926a09480b1631e4ef6af69e9e552235f5e1bfeb"},
        {"null", "886d10413747d4429d8f923158856a1c1d292a44"},
        {"array", "bd3a1d0f186259d2a77ab332c645a10ca8213cb3a8"},
        {"object with a number", "9d3a1d0f7ffa7f3d9c2318a01f54ec571f84906838a3c9"},
        {"object with null", "9d3a1d0f7fa577d30e18d56463a81a80af354133d07946741366"},
        {"unterminated string", "c46d125920b96fd60c04f3b663b7c3654904e47eefd15b9b624148d71f"},
        {"no bytes (tag only)", "b90eddc950a971f9a7fed00d373047a5"},
        {"not UTF-8", "19e6db1f1b081ea9e1751966c8e53942848e"},
        {"bad UTF-8 in a string", "c4db540f2d358e4bb6c719123f68b28a465f7274"},
        {"encoded surrogate", "c4f5dcad676f58578022501066a3cee89cfe576d8f"},
        {"two values", "c4795e0d67a920b1e199f40c8d8d9afdbe948b2f288afd"},
        {"number beyond a double", "d22145147cf23bfa5654b3e7334bf47606cee50501cf8cd7bddd76e9ccfd3e"},
        {"negative number beyond a double", "cb29191975fbfae93129a2babba8fbfe339469ae71e9"},
        {"object with a number beyond a double",
         "9d3a140f7ffa67865b5cfa7bdd66382ce5ca6b8d457fe159754627"},
    };
    // These envelopes carry a genuine tag, so decryption succeeds and only the reading of the
    // plaintext can fail. The tag-only row shows the difference from the earlier table: there the
    // 16 bytes did not authenticate, here they do, and zero bytes are not valid JSON.
    for (const auto& [name, ctHex] : vectors) {
        const SealedSecret sealed{1, kKid, fixedNonce(), QByteArray::fromHex(ctHex)};
        // Numbers too large for a double must end as malformed as well. An exception of another
        // type from the JSON reader would pass through failureOf and fail the test.
        EXPECT_EQ(failureOf(kPassword, keyBytes(), sealed), SecretEnvelopeFailure::malformed)
            << name;
    }
}

TEST(SecretEnvelopeTest, PlaintextIsCompactJsonWithFieldsInOrder) {
    EXPECT_EQ(SecretEnvelope::encodePlaintext(QString()), QByteArray("\"\""));
    // The quote, the backslash and the line break get their two-character escapes, while the
    // accented letter stays as its two UTF-8 bytes.
    EXPECT_EQ(SecretEnvelope::encodePlaintext(QString::fromUtf8("a\"b\\\n\xc3\xa9")),
              QByteArray("\"a\\\"b\\\\\\n\xc3\xa9\""));
    // The names are deliberately not in alphabetical order: z has to stay before a, which a sorted
    // map would not keep.
    const SecretFields fields{{QStringLiteral("z"), QStringLiteral("1")},
                              {QStringLiteral("a"), QStringLiteral("")}};
    EXPECT_EQ(SecretEnvelope::encodePlaintext(fields), QByteArray("{\"z\":\"1\",\"a\":\"\"}"));
    EXPECT_EQ(SecretEnvelope::open(kPassword, keyBytes(),
                                   SecretEnvelope::seal(kPassword, keyBytes(), kKid, fields)),
              SecretValue(fields));
    EXPECT_EQ(SecretEnvelope::encodePlaintext(SecretFields{}), QByteArray("{}"));
}

TEST(SecretEnvelopeTest, ProgrammingErrorsNameTheArgumentAndNeverShowKeyBytes) {
    // Filled with one recognisable letter, so that key bytes leaking into an error text can be
    // counted below.
    const QByteArray shortKey = QByteArray(31, 'K');
    try {
        SecretEnvelope::seal(kPassword, shortKey, kKid, QStringLiteral("pw"));
        FAIL() << "sealed under a 31-byte key";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name, QStringLiteral("dek"));
        EXPECT_EQ(e.errorMessage, QStringLiteral("must be exactly 32 bytes"));
        // Only the length is reported. The argument name dek is lower case, so an upper-case K in
        // the message would have to come from the key.
        EXPECT_EQ(e.invalidValue, QStringLiteral("<31 bytes>"));
        EXPECT_EQ(QString::fromUtf8(e.what()).count(QLatin1Char('K')), 0);
    }
    const SealedSecret sealed =
        SecretEnvelope::seal(kPassword, keyBytes(), kKid, QStringLiteral("pw"));
    // On opening, too, a key of the wrong length is the caller's mistake and not a fault of the
    // envelope, hence the other exception type.
    EXPECT_THROW(SecretEnvelope::open(kPassword, keyBytes().left(16), sealed), ArgumentError);
    EXPECT_THROW(SecretEnvelope::sealCheck(QByteArray(33, 'K'), kKid), ArgumentError);

    // A NUL inside a part could otherwise make two different places share one AAD.
    const SecretLocator nulOwner{SecretScope::source, QStringLiteral("a") + QChar(0) + "b",
                                 QStringLiteral("password")};
    try {
        SecretEnvelope::seal(nulOwner, keyBytes(), kKid, QStringLiteral("pw"));
        FAIL() << "sealed with a NUL in the owner id";
    } catch (const ArgumentError& e) {
        // The error names the authenticated data and not the owner id, as the check sits where the
        // parts are joined. That is why aad() and sealCheck() refuse a NUL as well.
        EXPECT_EQ(e.name, QStringLiteral("aad"));
        EXPECT_EQ(e.errorMessage, QStringLiteral("must not contain NUL"));
    }
    EXPECT_THROW(
        SecretEnvelope::aad(
            {SecretScope::source, QStringLiteral("o"), QStringLiteral("f") + QChar(0)}, kKid),
        ArgumentError);
    EXPECT_THROW(SecretEnvelope::sealCheck(keyBytes(), QStringLiteral("k") + QChar(0)),
                 ArgumentError);
    // A JSON object with the name h twice would be read differently by different parsers, so
    // repeated names are refused before anything is encrypted.
    EXPECT_THROW(
        SecretEnvelope::encodePlaintext(SecretFields{{QStringLiteral("h"), QStringLiteral("1")},
                                                     {QStringLiteral("h"), QStringLiteral("2")}}),
        ArgumentError);
}

TEST(SecretEnvelopeTest, EverySealDrawsAFreshNonce) {
    // Place, key, key id and text are the same in both calls, so only the nonce can make the
    // results differ. That matters because reusing a nonce under one key breaks the protection
    // AES-GCM gives.
    const SealedSecret first =
        SecretEnvelope::seal(kPassword, keyBytes(), kKid, QStringLiteral("pw"));
    const SealedSecret second =
        SecretEnvelope::seal(kPassword, keyBytes(), kKid, QStringLiteral("pw"));
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(first.ct, second.ct);
    const VaultKeyCheck a = SecretEnvelope::sealCheck(keyBytes(), kKid);
    const VaultKeyCheck b = SecretEnvelope::sealCheck(keyBytes(), kKid);
    // Key checks are encrypted under the same key as the secrets, so they need a new nonce each
    // time as well.
    EXPECT_NE(a.nonce, b.nonce);
}

TEST(SecretEnvelopeTest, TextFormsShowNoSecretMaterial) {
    const QString secret = QStringLiteral("s3cr3t-value");
    const SealedSecret sealed = SecretEnvelope::seal(kPassword, keyBytes(), kKid, secret);
    // The text gives the version, the key id and the size of ct only. Here that is 12 characters,
    // 2 quotes and the 16-byte tag, so 30 bytes.
    EXPECT_EQ(
        sealed.toString(),
        QStringLiteral("SealedSecret(v1, kid: %1, <%2 bytes>)").arg(kKid).arg(sealed.ct.size()));
    // The place of a secret is not itself secret and may be printed in full.
    EXPECT_EQ(kPassword.toString(), QStringLiteral("SecretLocator(source/src-1/password)"));
    EXPECT_EQ(QString::fromUtf8(SecretEnvelopeException(SecretEnvelopeFailure::malformed).what()),
              QStringLiteral("SecretEnvelopeException(malformed)"));
    // The stored name is in snake case and differs from the enumerator, so renaming the enumerator
    // must not change it.
    EXPECT_EQ(toWire(SecretScope::danmakuServer), QStringLiteral("danmaku_server"));
    EXPECT_EQ(secretScopeFromWire(QStringLiteral("danmaku_server")), SecretScope::danmakuServer);
    // Matching is case-sensitive, and an unknown name gives an empty result and not an exception.
    EXPECT_EQ(secretScopeFromWire(QStringLiteral("Source")), std::nullopt);
}

} // namespace
} // namespace kestro
