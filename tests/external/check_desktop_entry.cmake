# The installed desktop entry is valid without a single hint, and the program
# and icon it names are installed beside it.
include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

set(entry ${PREFIX}/share/applications/vaxo-workbench.desktop)
checked_run(OUTPUT remarks COMMAND desktop-file-validate ${entry})
if(NOT remarks STREQUAL "")  # hints too: nothing of ours should draw one
  message(FATAL_ERROR "desktop-file-validate remarks on ${entry}:\n${remarks}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon}")
if(NOT EXISTS ${PREFIX}/bin/${program})
  message(FATAL_ERROR "${entry} runs '${program}', which is not in ${PREFIX}/bin")
endif()
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon_name}.svg)
  message(FATAL_ERROR "${entry} names the icon '${icon_name}', which is not installed in hicolor")
endif()
