/*
 * Sets the size limit of the what's-new dialog from the window's shape and registers the opener
 * that shows that dialog through the router, passing it the changelog and the version.
 */
#include "presentation/widgets/release_notes/whats_new_dialog.h"

#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/theme/layout_tokens.h"
#include "router/app_router.h"

namespace kestro {

QSizeF whatsNewDialogMaxSize(QSizeF windowSize) {
    const bool landscape = windowSize.width() > windowSize.height();
    double width = 400;
    // The order decides: a TV layout takes 560 even when the window is also over 600 wide, and
    // landscape only counts below 600. A window of 500 by 400 outside the TV layout gets 460 by
    // 340.
    if (UIConstants::isTVLayout(windowSize))
        width = 560;
    else if (windowSize.width() >= 600)
        width = 500;
    else if (landscape)
        width = 460;
    return {width, windowSize.height() * (landscape ? 0.85 : 0.7)};
}

void provideWhatsNewOpener(ProviderContainer& container) {
    // The opener keeps this bare pointer, so the container must outlive it. The router is looked
    // up on each call, not at registration.
    ProviderContainer* registry = &container;
    container.provide(whatsNewOpenerProvider,
                      std::make_shared<WhatsNewOpener>([registry](const QString& changelog,
                                                                  const QString& version) {
                          registry->read(routerProvider)
                              .openModal(RouteComponent::ofType(
                                  QStringLiteral("WhatsNewDialog"),
                                  {{QStringLiteral("changelog"), changelog},
                                   {QStringLiteral("version"), version}}));
                      }));
}

} // namespace kestro
