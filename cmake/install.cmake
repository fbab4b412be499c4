# What `cmake --install` puts in place: the binary, its manual page, a
# desktop entry that opens it in a terminal with the program's icon, its
# AppStream metadata, and bash completion.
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
