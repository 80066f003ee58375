# Fails when a file of the core includes a widget, painting or form header, or a header
# of the widget folders. Run by ctest:
# cmake -DCORE_DIR=<core> [-DGENERATED_DIR=<build>/core] -P check-core-includes.cmake
# GENERATED_DIR holds the core's headers that CMake generates (the version).
file(GLOB core_files ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
set(widget_folders app input analysis plot)
set(found "")
foreach(f ${core_files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "Qt(Gui|Widgets|Svg|PrintSupport)/|<Q(Widget|Painter|Image|Pixmap|Color|Font|Pen|Brush|Application|GuiApplication|LineEdit|AbstractButton|Style[A-Za-z]*|Frame|MainWindow|Dialog|MessageBox|FileDialog)>|\"ui_")
      list(APPEND found "${f}: ${line}")
    else()
      string(REGEX MATCH "\"([A-Za-z0-9_]+\\.h)\"" quoted "${line}")
      if(quoted AND NOT EXISTS ${CORE_DIR}/${CMAKE_MATCH_1}
         AND NOT (GENERATED_DIR AND EXISTS ${GENERATED_DIR}/${CMAKE_MATCH_1}))
        list(APPEND found "${f}: ${line} (not a core header)")
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n" text "${found}")
  message(FATAL_ERROR "The core includes what it must not:\n${text}")
endif()
message(STATUS "The core includes no widget or painting header (${CORE_DIR})")
