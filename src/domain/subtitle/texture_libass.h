#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/remote_flags/flag_catalogue.h"
#include "domain/subtitle/osd_self_heal.h"
#include "domain/subtitle/texture_subtitle_degrade.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;
enum class TextureSubsRevertReason;

// Why self-heal turned T1 off.
enum class TextureLibassRevertReason {
    nativeCrash,
    anr,
    uncleanExit,
    renderBudget,
    frameDrops,
    canvasUnconfirmed
};
// "native_crash", "anr", "unclean_exit", "render_budget", "frame_drops", "canvas_unconfirmed".
QString toWire(TextureLibassRevertReason reason);
// "TextureLibassRevertReason.uncleanExit".
QString toString(TextureLibassRevertReason reason);
// The analytics reason of the same name.
TextureSubsRevertReason toTextureSubsRevertReason(TextureLibassRevertReason reason);

// Who draws the subtitles on screen.
enum class SubtitleRendererKind { none, mpvOsd, mpvOsdTexture, mpvCanvas, mpvSource, tessel };
// "SubtitleRendererKind.mpvCanvas".
QString toString(SubtitleRendererKind kind);

// Why T1 is off, for the settings sheet: none when it is on or the reason needs no note.
enum class TextureLibassOffNote { none, remote, stalled, slow, reverted };

// The build setting behind T1's compiled default, trimmed and lower-cased: "on", "true", "yes",
// "1" are on; "off", "false", "no", "0" off; anything else none.
std::optional<bool> parseTextureLibassDefine(const QString& setting);
// T1's compiled default: the build setting KESTRO_TEXTURE_LIBASS_DEFAULT, on when it is empty
// or unrecognised.
extern const bool kTextureLibassDefaultOn;

// The remembered degrade level of one build.
struct TextureLibassDegrade {
    int build = -1;
    std::optional<DegradeCause> cause;
    SubtitleDegradeLevel level = SubtitleDegradeLevel::none;
    bool operator==(const TextureLibassDegrade&) const = default;
};
// "tessel:frame_drops@41" for the overlay level, else "canvas_075@41".
QString formatTextureLibassDegrade(SubtitleDegradeLevel level, DegradeCause cause, int build);
// The level, optional cause and build of such a text; none for anything else.
std::optional<TextureLibassDegrade> parseTextureLibassDegrade(const std::optional<QString>& text);

// The T1 decision over decideFlag: once reverted or stalled it stays off even with the
// user's switch on, until the user turns it on again (or, for a stall, the next launch).
FlagDecision decideTextureCanvas(bool capable, bool compiledDefault, const RemoteVerdict& verdict,
                                 bool stalled, UserChoice user, bool reverted = false);

// The signals of the switch: `changed` when the user's choice or the degrade state changes,
// `reverts` with each revert reason it publishes.
class TextureLibassEvents : public QObject {
    Q_OBJECT
signals:
    void changed();
    void reverts(kestro::TextureLibassRevertReason reason);
};

// T1's memory and decision: the user's choice, the degrade level of this build, the stall
// streak and the T1 self-heal keys, over the preferences store. One per process; UI thread.
class TextureLibassSwitch {
public:
    static constexpr const char* kLogTag = "TextureLibass";
    inline static const QString kUserKey = QStringLiteral("texture_libass_user");
    inline static const QString kDegradeKey = QStringLiteral("texture_libass_degrade");
    inline static const QString kStallStreakKey = QStringLiteral("texture_libass_stall_streak");
    // What the two self-heal warnings say of the host: a flag and a number.
    inline static const QString kHostNote = QStringLiteral("false, 0");

    // None is the shared store; an empty version code is the app's build number, an empty
    // clock the wall clock in ms.
    explicit TextureLibassSwitch(std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt,
                                 std::function<int()> versionCode = {},
                                 std::function<qint64()> nowMs = {});

    static TextureLibassSwitch& instance();

    // Reads the stored state once; later calls answer the same future. Never fails.
    SharedFuture<void> load();
    FlagDecision decide(bool capable, bool compiledDefault, const RemoteVerdict& verdict,
                        bool stalled) const;
    // What a tap on the settings switch should store.
    UserChoice toggleTarget(bool capable, bool compiledDefault, const RemoteVerdict& verdict) const;
    QCoro::Task<> setUserChoice(UserChoice choice);
    // The canvas did not settle in time: T1 is off for this process; the second launch in a
    // row reverts it.
    void noteStalled();
    void noteCanvasConfirmed();
    QCoro::Task<> noteDegradeCommitted(SubtitleDegradeLevel level, DegradeCause cause);
    // A T1 session starts (true) or ends cleanly (false); answers the write chain's end.
    SharedFuture<void> setSessionLive(bool live);
    TextureLibassOffNote offNote(const FlagDecision& decision) const;

    bool hostCapable() const { return state_->hostCapable; }
    void setHostCapable(bool capable) { state_->hostCapable = capable; }
    bool degradedToOverlay() const { return state_->degradedToOverlay; }
    void setDegradedToOverlay(bool overlay) { state_->degradedToOverlay = overlay; }
    int build() const { return state_->build; }
    UserChoice userChoice() const { return state_->user; }
    std::optional<TextureLibassRevertReason> revertReason() const { return state_->revertReason; }
    std::optional<DegradeCause> degradeCause() const { return state_->degradeCause; }
    std::optional<TextureLibassRevertReason> freshRevert() const { return state_->freshRevert; }
    SubtitleDegradeLevel startLevel() const { return state_->startLevel; }
    int userOnGeneration() const { return state_->userOnGeneration; }
    bool stalledThisSession() const { return state_->stalledThisSession; }
    int stallStreak() const { return state_->stallStreak; }
    bool sessionLive() const { return state_->sessionLive; }
    const OsdSelfHealStore& selfHeal() const { return state_->selfHeal; }

    TextureLibassEvents& events() const { return state_->events; }

private:
    // Shared with the work in flight, so that writes outliving a test's instance touch only the
    // state they began on.
    struct State {
        explicit State(std::optional<SharedFuture<PreferencesStore*>> preferences)
            : store(preferences), selfHeal(OsdSelfHealStore::textureLibass(std::move(preferences))) {}
        std::optional<SharedFuture<PreferencesStore*>> store;
        std::function<int()> versionCode;
        std::function<qint64()> nowMs;
        OsdSelfHealStore selfHeal;
        bool hostCapable = false;
        std::optional<SharedFuture<void>> loading;
        int build = -1;
        UserChoice user = UserChoice::unset;
        std::optional<TextureLibassRevertReason> revertReason;
        std::optional<DegradeCause> degradeCause;
        std::optional<TextureLibassRevertReason> freshRevert;
        SubtitleDegradeLevel startLevel = SubtitleDegradeLevel::none;
        int userOnGeneration = 0;
        mutable TextureLibassEvents events;
        bool stalledThisSession = false;
        int stallStreak = 0;
        bool degradedToOverlay = false;
        bool sessionLive = false;
        AsyncMutex writeChain;
        SharedFuture<void> lastWrite;
    };
    using StoreStep = std::function<QCoro::Task<>(const OsdSelfHealStore&)>;

    static QCoro::Task<> runLoad(std::shared_ptr<State> state);
    static QCoro::Task<PreferencesStore*> openStore(const State& state);
    // Chains a self-heal store step behind every earlier one.
    static SharedFuture<void> write(const std::shared_ptr<State>& state, StoreStep step);
    static QCoro::Task<> runWrite(std::shared_ptr<State> state, StoreStep step);
    static QCoro::Task<> storeStallStreak(std::shared_ptr<State> state, int streak);
    static QCoro::Task<> saveUserChoice(std::shared_ptr<State> state, UserChoice choice);

    std::shared_ptr<State> state_;
};

// The entry the session and the settings sheet decide T1 through: the switch's decision over
// the compiled default and the remote verdict of "texture_libass". One per process.
struct TextureCanvasGate {
    bool compiledDefault = kTextureLibassDefaultOn;
    // Empty: the remote flags runtime's verdict.
    std::function<RemoteVerdict()> remoteVerdict;

    static TextureCanvasGate& instance();
    static RemoteVerdict remoteVerdictFor();
    static FlagDecision decide(bool capable, bool stalled = false);
    static UserChoice toggleTarget(bool capable);
};

} // namespace kestro
