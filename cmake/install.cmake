# What `cmake --install` puts in place: the binary, its manual page, a
# desktop entry that opens it in a terminal with the program's icon, its
# AppStream metadata, bash completion, and the systemd units that write
# --metrics for node_exporter.
include(GNUInstallDirs)

install(TARGETS pelmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelmora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.oribel.pelmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelmora.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pelmora)

# The icon, drawn at build time from the program's own icon resource by
# tools/icons.
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size ${PELMORA_ICON_SIZES})
  install(FILES ${PELMORA_ICON_THEME_FOLDER}/${size}x${size}/apps/pelmora.png DESTINATION ${icons}/${size}x${size}/apps)
endforeach()
install(FILES ${PELMORA_ICON_THEME_FOLDER}/scalable/apps/pelmora.svg DESTINATION ${icons}/scalable/apps)

# The service and timer that write --metrics for node_exporter, not enabled
# (the manual page says how). The folder systemd reads under the prefix;
# a distribution's build names its own.
set(PELMORA_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd units are installed")
set(PELMORA_BINARY ${CMAKE_INSTALL_FULL_BINDIR}/pelmora)
configure_file(${PROJECT_SOURCE_DIR}/packaging/pelmora-metrics.service.in pelmora-metrics.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pelmora-metrics.service ${PROJECT_SOURCE_DIR}/packaging/pelmora-metrics.timer
        DESTINATION ${PELMORA_SYSTEMD_UNIT_DIR})
