# The Debian packages as a user gets them: CPack builds them from this build
# tree, dpkg -x unpacks both into a scratch root, and the program runs from
# there: --version, its German catalog, and a quick validator run on the
# packaged plug-in.
include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root)
checked_run(COMMAND cpack -G DEB -B ${WORK_DIR}/packages WORKING_DIRECTORY ${BUILD_DIR})
file(GLOB debs ${WORK_DIR}/packages/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected the program's and the SDK's package, got: ${debs}")
endif()
foreach(deb IN LISTS debs)
  checked_run(OUTPUT depends COMMAND dpkg-deb -f ${deb} Depends)
  if(deb MATCHES "vaxo-workbench_" AND NOT depends MATCHES "libwxgtk3.2")
    message(FATAL_ERROR "${deb} does not depend on the toolkit: ${depends}")
  endif()
  checked_run(COMMAND dpkg -x ${deb} ${WORK_DIR}/root)
endforeach()
set(program ${WORK_DIR}/root/usr/bin/vaxo-workbench)
checked_run(OUTPUT version COMMAND ${program} --version)
expect_match("${version}" "vaxo-workbench ${VERSION}" "--version of the unpacked program")
# The catalog where the program looks for it, under the domain's name.
execute_process(COMMAND ${program} --lang de inspect ${WORK_DIR}/none.img RESULT_VARIABLE status ERROR_VARIABLE german)
expect_match("${status}:${german}" "^1:.*none.img: Datei nicht gefunden" "--lang de from the scratch root")
checked_run(OUTPUT report COMMAND ${program} validate --level 1 --seed 1)
expect_match("${report}" "plug-in ${WORK_DIR}/root/usr/lib[^ ]*/vaxo/plugins/libvaxo_custom_output.so" "the packaged plug-in")
# Under the sanitizers failed_create is skipped: it cannot fail an allocation there.
expect_match("${report}" "\n(12 passed, 0 failed, 0 skipped|11 passed, 0 failed, 1 skipped)\n" "validate --level 1 from the scratch root")
