# `cmake --install build` (add --prefix to choose where) puts the programs, the desktop
# entry and the icon where Linux desktops look for them, and the examples with the
# documentation.
include(GNUInstallDirs)

install(TARGETS zendrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zendrel-batch)
  install(TARGETS zendrel-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES desktop/zendrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/zendrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# README.md links to docs/, so the two keep their places.
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PATTERN ".gitignore" EXCLUDE
  PATTERN "example_map*" EXCLUDE)
