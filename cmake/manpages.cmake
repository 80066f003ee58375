# Man pages for both programs, made at build time by help2man from their --help and
# --version, and installed into share/man/man1 (`man zendrel`, `man zendrel-batch`).
find_program(HELP2MAN help2man REQUIRED)
set(ZENDREL_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
set(ZENDREL_MAN_PAGES "")
foreach(entry "zendrel|find the valence of an element from X-ray absorption spectra and images"
              "zendrel-batch|run a zendrel analysis from a job file, without a window")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 summary)
  set(page ${ZENDREL_MAN_DIR}/${program}.1)
  # No display is needed; a sanitizer build's leak report would fail help2man, so it is off here.
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENDREL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Man page of ${program}"
    VERBATIM)
  list(APPEND ZENDREL_MAN_PAGES ${page})
endforeach()
add_custom_target(manpages ALL DEPENDS ${ZENDREL_MAN_PAGES})
install(FILES ${ZENDREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
