#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/danmaku/danmaku_subtitle_band.h"
#include "domain/subtitle/ass_script_layout.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Reads the header of the engine's selected ASS track; none when the engine has none for that
// track. `timers` spaces the attempts (QTimer ones when empty).
struct AssScriptHeaderReader {
    std::function<QCoro::Task<std::optional<QString>>(QString trackId)> read;
    CancellableTimerStarter timers;
};

// The current player's header read.
extern const Provider<AssScriptHeaderReader> assScriptHeaderReaderProvider;

// The parsed header of one file's selected ASS script: read up to four times, 0, 0.3, 1 and
// 3 s apart, since the engine may not have the track open yet; none when no header came.
// Letting go of it ends the attempts at the next check.
class SelectedAssScript : public Notifier<AsyncValue<std::optional<AssScriptLayout>>> {
public:
    SelectedAssScript(ProviderContainer& container, AssScriptKey key);
    ~SelectedAssScript() override;

private:
    static QCoro::Task<> readHeader(std::shared_ptr<const bool> gone, SelectedAssScript* self,
                                    AssScriptHeaderReader reader, QString trackId);

    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

extern const AutoDisposeFamily<SelectedAssScript, AssScriptKey> selectedAssScriptProvider;

} // namespace kestro
