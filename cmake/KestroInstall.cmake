# `cmake --install <build> [--prefix <dir>]` puts Kestro where a freedesktop system looks for it:
# the host and the libraries it loads beside it in <prefix>/lib/kestro (the host finds App next to
# itself), a `kestro` link in <prefix>/bin, the .desktop entry and the icon under <prefix>/share.
# The subtitle fonts and the build number go where bundledFilesDirectory() finds them from the
# host: <host dir>/../share/kestro.
include(GNUInstallDirs)
set(KESTRO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kestro)
install(TARGETS Kestro kestro-thumbnail-worker kestro_app kestro_toolkit kestro_mpv kestro_keystore kestro_velune_video
  RUNTIME DESTINATION ${KESTRO_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${KESTRO_INSTALL_LIBDIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"../${KESTRO_INSTALL_LIBDIR}/Kestro\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestro\" SYMBOLIC)")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kestro.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kestro.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KESTRO_SUBTITLE_FONT}
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/share/kestro/mpv/fonts)
install(FILES ${KESTRO_BUILD_NUMBER_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/share/kestro)
