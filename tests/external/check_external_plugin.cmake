# A plug-in author's project (plugin/) configures against the installed PREFIX
# alone, builds its plug-in through find_package(vaxo) and through pkg-config,
# and the installed workbench loads both and gets a packet from each.
include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${build})
checked_run(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/plugin -B ${build} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${PREFIX})
checked_run(COMMAND ${CMAKE_COMMAND} --build ${build})

execute_process(COMMAND head -c 52 /dev/zero OUTPUT_FILE ${WORK_DIR}/zero.img)
foreach(plugin trivial_plugin trivial_plugin_pc)
  set(library ${build}/lib${plugin}.so)
  checked_run(OUTPUT dynamic COMMAND readelf -d ${library})
  expect_match("${dynamic}" "Shared library: \\[libqelt\\.so\\.1\\]" "${plugin} links the versioned libqelt")
  expect_match("${dynamic}" "Shared library: \\[libqeltwx\\.so\\.1\\]" "${plugin} links the versioned libqeltwx")
  checked_run(OUTPUT packet COMMAND ${PREFIX}/bin/vaxo-workbench --plugin ${library} packet ${WORK_DIR}/zero.img)
  expect_match("${packet}" "status 1, controller 0, code -2" "${plugin}'s packet results")
  expect_match("${packet}" "serial_text1 +\"external plug-in, 52-byte image\"" "${plugin}'s packet")
endforeach()
