# The installed desktop entry is valid without a single hint, and the program
# and icon it names are installed beside it; the job's file type it opens is
# known to shared-mime-info by its extension, and the AppStream metainfo
# passes appstreamcli's validation.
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

file(STRINGS ${entry} mime REGEX "^MimeType=")
if(NOT mime MATCHES "^MimeType=application/x-vaxo-job")
  message(FATAL_ERROR "${entry} opens no job: '${mime}'")
endif()
set(mime_dir ${PREFIX}/share/mime)
checked_run(COMMAND update-mime-database ${mime_dir})
file(READ ${mime_dir}/globs2 globs)
foreach(type IN ITEMS "application/x-vaxo-job:\\*.vxjob" "application/x-vaxo-element:\\*.vxel")
  if(NOT globs MATCHES "${type}")
    message(FATAL_ERROR "shared-mime-info does not know ${type}:\n${globs}")
  endif()
endforeach()
checked_run(COMMAND appstreamcli validate --no-net ${PREFIX}/share/metainfo/org.vaxo.workbench.metainfo.xml)
