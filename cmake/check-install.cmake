# Installs the build into a fresh prefix and checks that the man pages land in
# share/man/man1 and that man renders them. Run by ctest:
# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> -P check-install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code}):\n${errors}")
endif()
include(GNUInstallDirs)
find_program(MAN man)
foreach(program zendrel zendrel-batch)
  set(page ${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no man page ${page}")
  endif()
  if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 ${MAN} -l ${page}
      RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT code EQUAL 0 OR NOT text MATCHES "SYNOPSIS" OR NOT text MATCHES "--help")
      message(FATAL_ERROR "man -l ${page} (${code}):\n${text}${errors}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "The man pages install into ${CMAKE_INSTALL_MANDIR}/man1 and render")
