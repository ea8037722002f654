# Installs the build tree BUILD_DIR into a fresh PREFIX, as a user would.
include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)
file(REMOVE_RECURSE ${PREFIX})
checked_run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
