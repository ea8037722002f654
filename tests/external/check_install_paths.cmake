# The installed programs and plug-in find the stand-in libraries inside PREFIX
# (through $ORIGIN, not the build tree) under their versioned sonames, and the
# installed workbench loads the installed plug-in by default.
include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

foreach(library qelt qeltwx)
  checked_run(OUTPUT dynamic COMMAND readelf -d ${PREFIX}/${LIBDIR}/lib${library}.so)
  expect_match("${dynamic}" "Library soname: \\[lib${library}\\.so\\.1\\]" "soname of lib${library}")
endforeach()

foreach(binary ${PREFIX}/bin/vaxo-workbench ${PREFIX}/${LIBDIR}/vaxo/plugins/libvaxo_custom_output.so)
  checked_run(OUTPUT resolved COMMAND ldd ${binary})
  foreach(library qelt qeltwx)
    string(REGEX MATCH "lib${library}\\.so\\.1 => [^ ]+" found "${resolved}")
    string(REGEX REPLACE "^.* => " "" found_path "${found}")
    file(REAL_PATH "${found_path}" found_real)
    file(REAL_PATH "${PREFIX}/${LIBDIR}/lib${library}.so.1" expected_real)
    if(NOT found_real STREQUAL expected_real)
      message(FATAL_ERROR "${binary} finds lib${library}.so.1 at '${found_path}', not in ${PREFIX}:\n${resolved}")
    endif()
  endforeach()
endforeach()

# An all-zero 52-byte file is an image of version 0, which loads as version 1.
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND head -c 52 /dev/zero OUTPUT_FILE ${WORK_DIR}/zero.img)
checked_run(OUTPUT upgraded COMMAND ${PREFIX}/bin/vaxo-workbench upgrade ${WORK_DIR}/zero.img ${WORK_DIR}/v7.img)
expect_match("${upgraded}" "version 7, 472 bytes" "upgrade through the installed plug-in")
