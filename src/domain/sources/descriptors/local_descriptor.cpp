/*
 * Describes the "local" kind and gives its adapter a way to store a renewed folder bookmark. The
 * adapter calls back with the new bookmark, a coroutine rebuilds the config around it, and the
 * context's updateSource stores the result.
 */
#include "domain/sources/descriptors/local_descriptor.h"

#include "domain/sources/local/local_adapter.h"
#include "domain/sources/registry/typed_config.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// The parameters are taken by value because storing the source disposes the adapter that asked,
// while this coroutine is still running.
QCoro::Task<> renewBookmark(MediaSource source, AdapterContext context,
                            std::optional<QString> bookmarkData) {
    const LocalConfig config = typedConfigOf<LocalConfig>(source);
    // The root path is carried over; an absent bookmark leaves the new config without one.
    const LocalConfig renewed{config.rootPath, std::move(bookmarkData)};
    // Every other field, the credential status included, stays as the adapter got it.
    const MediaSource copy =
        source.copyWith({.config = renewed.toJson(), .updatedAt = Clock::instance().now()});
    QCoro::Task<> updating = context.updateSource(copy, std::nullopt);
    co_await std::move(updating);
}

} // namespace

LocalBookmarkRenewal localBookmarkRenewal(MediaSource source, AdapterContext context) {
    return [source = std::move(source),
            context = std::move(context)](std::optional<QString> bookmarkData) {
        // The captures are copied into the coroutine on each call, so a running renewal does not
        // depend on this function object.
        return renewBookmark(source, context, std::move(bookmarkData));
    };
}

std::shared_ptr<SourceAdapter> createLocalSourceAdapter(const MediaSource& source,
                                                        const AdapterContext& context) {
    LocalBookmarkRenewal renewal = localBookmarkRenewal(source, context);
    // The adapter's callback takes a plain text, so through it a bookmark can be replaced but not
    // made absent.
    return std::make_shared<LocalAdapter>(source,
                                          [renewal = std::move(renewal)](QString bookmarkData) {
                                              return renewal(std::move(bookmarkData));
                                          });
}

std::shared_ptr<const SourceDescriptor<LocalConfig>> localDescriptor() {
    // Nothing found on the network applies to this kind: the prefilled values are dropped.
    auto buildForm = [](const SourceFormRequest& request) {
        return sourceFormOf(QStringLiteral("LocalSourceForm"), request, SourceFormPrefills{});
    };
    return std::make_shared<const SourceDescriptor<LocalConfig>>(
        QStringLiteral("local"), std::make_shared<const LocalConfigCodec>(),
        createLocalSourceAdapter, buildForm, SourceGroup::local);
}

} // namespace kestro
