/*
 * Checks the decisions made for playback that is opening, failing or recovering, and the English
 * texts shown for them. Decisions that weigh several facts are written as tables of inputs and
 * expected results, and most tables hold neighbouring rows that change little, so a failure points
 * at the deciding fact. Time limits are asserted directly, often on both sides of the boundary.
 * The rule tests need no setup, while the text tests share a fixture that fixes the locale,
 * because they compare literal English.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "domain/playback/run/player_page_rules.h"
#include "presentation/pages/player/player_page_texts.h"
#include "presentation/widgets/playback/video_texts.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

TEST(PlayerPageRulesTest, FileEndResponseTakesTheFirstMatchingRow) {
    // The 10 is the bit depth: the text test further down renders the same value as "10-bit".
    const VideoUndecodable verdict{QStringLiteral("hevc"), 10, false};
    struct Row {
        int code;
        std::optional<VideoUndecodable> picture;
        bool tls, local, observed;
        QString expected;
    };
    // The first two rows differ only in tls, the two with a verdict only in observed: once a
    // picture was observed, the verdict no longer yields its card. Code -2 gives a card when local
    // and the ladder when not. A loading failure follows the same split, except that the remote
    // case asks for credentials first.
    const Row rows[] = {
        // A TLS failure owns the case even for codes that would show a card.
        {kMpvErrorUnknownFormat, std::nullopt, true, true, false, "the ladder"},
        {kMpvErrorUnknownFormat, std::nullopt, false, true, false, "unrecognized format"},
        {kMpvErrorNothingToPlay, verdict, false, false, true, "the ladder"},
        {kMpvErrorNothingToPlay, verdict, false, false, false, "card(videoUndecodableSilent)"},
        {kMpvErrorNothingToPlay, std::nullopt, false, true, false, "card(nothingToPlay)"},
        {kMpvErrorLoadingFailed, std::nullopt, false, true, true, "card(fileUnreadable)"},
        {-2, std::nullopt, false, true, false, "card(playerFailed)"},
        {kMpvErrorLoadingFailed, std::nullopt, false, false, false,
         "ask credentials, then the ladder"},
        {-2, std::nullopt, false, false, false, "the ladder"},
    };
    for (const Row& row : rows) {
        const FileEndError error{row.code, row.picture};
        EXPECT_EQ(toString(fileEndResponse(error, row.tls, row.local, row.observed)),
                  row.expected)
            << row.code << " tls=" << row.tls << " local=" << row.local
            << " observed=" << row.observed;
    }
    // The table compares text only. This line compares the value itself, so equality and the kind
    // carried by the card are checked as well.
    EXPECT_EQ(fileEndResponse(FileEndError{kMpvErrorLoadingFailed, {}}, false, true, false),
              FileEndResponse(FileEndCard{OpenFailureKind::fileUnreadable}));
}

TEST(PlayerPageRulesTest, StartupOverlayFollowsThePhaseThenTheRecovery) {
    using P = PlayerOpenPhase;
    using R = RecoveryPhase;
    // Rows fill StartupFacts by position, so reordering its bools would still compile but change
    // what each row tests.
    struct Row {
        StartupFacts facts;
        StartupOverlay expected;
    };
    // The phase decides first: failed, started and resolving each give their overlay whatever the
    // recovery says, even R::failed in the second row. Only under P::starting does the recovery
    // matter, and there a failed recovery wins over the plain error view.
    const Row rows[] = {
        {{P::failed, R::failed, true, false, true}, StartupOverlay::openFailed},
        {{P::started, R::failed, true, false, true}, StartupOverlay::none},
        {{P::resolving, R::waiting, true, false, false}, StartupOverlay::opening},
        {{P::starting, R::failed, true, false, false}, StartupOverlay::recoveryFailed},
        {{P::starting, R::waiting, true, false, false}, StartupOverlay::playbackError},
        // An error while buffering or while a recovery runs is not the error view.
        {{P::starting, R::waiting, true, true, false}, StartupOverlay::recoveryWaiting},
        {{P::starting, R::reconnecting, true, false, true}, StartupOverlay::recovering},
        {{P::starting, R::none, false, true, false}, StartupOverlay::opening},
    };
    for (const Row& row : rows)
        EXPECT_EQ(toWire(startupOverlay(row.facts)), toWire(row.expected))
            << toWire(row.facts.phase).toStdString() << "/"
            << toWire(row.facts.recoveryPhase).toStdString();
    // The table reaches both overlays from starting and waiting, differing only in the fourth
    // fact, so that fact alone also decides whether the overlay owns the focus.
    EXPECT_TRUE(overlayOwnsFocus(StartupOverlay::playbackError));
    EXPECT_FALSE(overlayOwnsFocus(StartupOverlay::recoveryWaiting));
}

TEST(PlayerPageRulesTest, CertificateCardSlotReadsTheCauseOrTheFailureByOverlay) {
    using S = StartupOverlay;
    struct Row {
        bool cause, failure, recoveryFailed, startup;
        S overlay;
        std::optional<CertificateCardSlot> expected;
    };
    // With startup true the overlay picks the input: openFailed reads failure, recoveryFailed
    // reads cause, and recovering shows no card even when all four flags are set. With startup
    // false, failure is not consulted, and a card needs both the cause and a failed recovery.
    const Row rows[] = {
        {false, true, false, true, S::openFailed, CertificateCardSlot::openFailed},
        // The recovery's cause does not count for an open failure's card.
        {true, false, true, true, S::openFailed, std::nullopt},
        {true, false, true, true, S::recoveryFailed, CertificateCardSlot::recoveryFailed},
        {false, true, true, true, S::recoveryFailed, std::nullopt},
        {true, true, true, true, S::recovering, std::nullopt},
        {true, false, true, false, S::none, CertificateCardSlot::recoveryFailed},
        {true, false, false, false, S::none, std::nullopt},
        {false, true, true, false, S::none, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(certificateCardSlot(row.cause, row.failure, row.recoveryFailed, row.startup,
                                      row.overlay),
                  row.expected)
            << row.cause << row.failure << row.recoveryFailed << row.startup << " "
            << toWire(row.overlay).toStdString();
}

TEST(PlayerPageRulesTest, FailedOpenKindsAndWhichOfThemRetry) {
    const UnsupportedVideo codec{QStringLiteral("rv40"), UnsupportedVideoKind::codec};
    const UnsupportedVideo unrecognized{QString(), UnsupportedVideoKind::unrecognizedFormat};
    // An unsupported codec outranks a credential problem, whereas an unrecognized format gives way
    // to one. With neither, the generic playerFailed remains, as the pending case shows.
    EXPECT_EQ(openFailureKindForFailedOpen(CredentialStatus::needsReentry, codec),
              OpenFailureKind::unsupportedVideoCodec);
    // A sign-in page instead of the file: the credentials win over the format.
    EXPECT_EQ(openFailureKindForFailedOpen(CredentialStatus::rejectedByServer, unrecognized),
              OpenFailureKind::credentialsUnavailable);
    EXPECT_EQ(openFailureKindForFailedOpen(CredentialStatus::ok, unrecognized),
              OpenFailureKind::unrecognizedFormat);
    EXPECT_EQ(openFailureKindForFailedOpen(CredentialStatus::pending, std::nullopt),
              OpenFailureKind::playerFailed);

    // Collects every kind that refuses a retry, so a kind wrongly added to or dropped from that
    // set fails the comparison. The loop relies on contiguous enum values ending at
    // fileUnreadable; a kind declared after it would not be visited. The expected list must follow
    // enum order.
    QStringList exitOnly;
    for (int k = 0; k <= int(OpenFailureKind::fileUnreadable); ++k)
        if (!canRetry(OpenFailureKind(k)))
            exitOnly << toWire(OpenFailureKind(k));
    EXPECT_EQ(exitOnly, QStringList({"sourceMissing", "smbUnsupported", "unsupportedVideoCodec",
                                     "videoUndecodableSilent", "nothingToPlay"}));
}

TEST(PlayerPageRulesTest, StartSignalExitStillAndRecoveryProgress) {
    // A true second argument vetoes the signal however large the two durations are. Without it,
    // either duration above zero is enough, even 1ms.
    EXPECT_FALSE(isPlaybackStartSignal(60s, true, 3s));
    EXPECT_TRUE(isPlaybackStartSignal(0s, false, 1ms));
    EXPECT_TRUE(isPlaybackStartSignal(1s, false, 0s));
    EXPECT_FALSE(isPlaybackStartSignal(0s, false, 0s));

    // All three conditions must hold, and the five-second limit is inclusive: 5s passes, 4999ms
    // does not.
    EXPECT_TRUE(exitStillAllowed(PlayerOpenPhase::started, true, 5s));
    EXPECT_FALSE(exitStillAllowed(PlayerOpenPhase::started, true, 4999ms));
    EXPECT_FALSE(exitStillAllowed(PlayerOpenPhase::starting, true, 50s));
    EXPECT_FALSE(exitStillAllowed(PlayerOpenPhase::started, false, 50s));

    // The first argument is the baseline position. An advance of 500ms counts as progress and
    // moves the baseline: 10s to 10500ms. At 10499ms the baseline stays at 10s, so small steps can
    // add up instead of being lost. A jump back to 9s lowers the baseline without counting as
    // progress.
    EXPECT_EQ(trackRecoveryProgress(std::nullopt, 10s), RecoveryProgress{});
    EXPECT_EQ(trackRecoveryProgress(10s, 10500ms), (RecoveryProgress{10500ms, true}));
    EXPECT_EQ(trackRecoveryProgress(10s, 10499ms), (RecoveryProgress{10s, false}));
    EXPECT_EQ(trackRecoveryProgress(10s, 9s), (RecoveryProgress{9s, false}));

    EXPECT_TRUE(openingShowsBuffering(1s, false, PlayerOpenPhase::starting));
    EXPECT_TRUE(openingShowsBuffering(0s, true, PlayerOpenPhase::starting));
    EXPECT_FALSE(openingShowsBuffering(1s, true, PlayerOpenPhase::resolving));

    const QString url = QStringLiteral("http://127.0.0.1/a.mkv");
    // A change is acted on only when the URLs match and the second argument is true; the last
    // argument then chooses between deferring and applying.
    EXPECT_EQ(videoRouteChangeAction(url, true, url, true), VideoRouteChangeAction::defer);
    EXPECT_EQ(videoRouteChangeAction(url, true, url, false), VideoRouteChangeAction::apply);
    EXPECT_EQ(videoRouteChangeAction(url, false, url, false), VideoRouteChangeAction::ignore);
    EXPECT_EQ(videoRouteChangeAction(url, true, QStringLiteral("http://127.0.0.1/b.mkv"), false),
              VideoRouteChangeAction::ignore);
}

TEST(PlayerPageRulesTest, BackoffDoublesFromFiveSecondsUpToAMinute) {
    // The delay is 5s times two to the attempt number, counted from zero.
    EXPECT_EQ(backoffDelay(0), 5s);
    EXPECT_EQ(backoffDelay(1), 10s);
    EXPECT_EQ(backoffDelay(2), 20s);
    EXPECT_EQ(backoffDelay(3), 40s);
    // Doubling would give 80s here, so this is the first attempt where the cap takes effect.
    EXPECT_EQ(backoffDelay(4), 60s);
    EXPECT_EQ(backoffDelay(63), 60s);
    EXPECT_EQ(backoffDelay(64), 0s);
}

class PlayerPageTextsTest : public ::testing::Test {
protected:
    // Runs before each test body, so a locale left by an earlier test cannot change the expected
    // strings.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(PlayerPageTextsTest, CodecNamesBitDepthsAndCertificateParagraphs) {
    // Names are trimmed and matched without regard to case. An unknown codec falls back to its
    // trimmed, lower-case form.
    EXPECT_EQ(videoCodecDisplayName(QStringLiteral("  HEVC ")), "H.265 / HEVC");
    EXPECT_EQ(videoCodecDisplayName(QStringLiteral(" XYZ1 ")), "xyz1");
    // The depth is added for 10 bits but left out for 8. A blank codec name yields an empty text
    // even when a depth is known.
    EXPECT_EQ(videoUndecodableFormat({QStringLiteral("hevc"), 10, false}), "H.265 / HEVC, 10-bit");
    EXPECT_EQ(videoUndecodableFormat({QStringLiteral("h264"), 8, false}), "H.264 / AVC");
    EXPECT_EQ(videoUndecodableFormat({QStringLiteral("  "), 10, false}), "");
    EXPECT_EQ(unsupportedVideoText(UnsupportedVideo{QString(), UnsupportedVideoKind::unknownRealVideo}),
              "This device can't decode this video's picture (unknown RealVideo codec), so it "
              "can't be played here.");

    const TlsProbeResult redirect{TlsCertificateProblem::selfSigned, TlsOsTrust::no,
                                  TlsFailureHop::redirect};
    // Paragraphs are separated by a blank line, so splitting there checks their number and order:
    // the certificate problem, the redirect hop, then the setting to change.
    const QStringList paragraphs =
        certificateRejectedMessage(redirect, true).split(QStringLiteral("\n\n"));
    // This must be an ASSERT: it ends the test on a wrong count, before the indexing below could
    // run past the list.
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_TRUE(paragraphs[0].startsWith("The server uses a self-signed certificate"));
    EXPECT_TRUE(paragraphs[1].startsWith("The server sent playback on"));
    EXPECT_TRUE(paragraphs[2].contains("\"Verify TLS certificate\""));
    // Without a probe result the message falls back to a general sentence.
    EXPECT_EQ(certificateRejectedMessage(std::nullopt, false),
              "The server's security certificate couldn't be verified. Playback was stopped to "
              "protect your account.");
}

TEST_F(PlayerPageTextsTest, PlayerErrorTextRedactsTheEngineLine) {
    // Engine lines can carry a URL with an access key in its query. The key's value must not reach
    // the text, while the readable prefix must remain.
    const QString text = playerErrorText(
        QStringLiteral("Failed to open http://host/v.mkv?api_key=s3cr3t"), std::nullopt);
    EXPECT_TRUE(text.startsWith("Failed to play: "));
    EXPECT_FALSE(text.contains("s3cr3t"));
}

} // namespace
} // namespace kestro
