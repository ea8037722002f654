# The SDK a plug-in author builds against, as installed: the host headers under
# include/vaxo/, the stand-in support libraries, and two ways to find them,
# find_package(vaxo CONFIG) (target vaxo::sdk) and pkg-config (vaxo.pc).
include(CMakePackageConfigHelpers)

add_library(vaxo_sdk INTERFACE)
set_target_properties(vaxo_sdk PROPERTIES EXPORT_NAME sdk)
target_link_libraries(vaxo_sdk INTERFACE vaxo_contract qelt qeltwx)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/vaxo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

set(vaxo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vaxo)
install(TARGETS vaxo_contract vaxo_sdk EXPORT vaxoTargets COMPONENT dev)
install(EXPORT vaxoTargets NAMESPACE vaxo:: DESTINATION ${vaxo_cmake_dir} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vaxoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/vaxoConfig.cmake INSTALL_DESTINATION ${vaxo_cmake_dir})
# The exports keep their layout and meaning within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/vaxoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/cmake/vaxoConfig.cmake
  ${PROJECT_BINARY_DIR}/cmake/vaxoConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/vaxoWxWidgets.cmake
  DESTINATION ${vaxo_cmake_dir} COMPONENT dev)

# pkg-config: Debian's wxWidgets ships no .pc file to name under Requires, so
# its flags, as found here, are written out. The prefix is taken from where the
# file lies, so an install with --prefix needs no reconfigure.
set(vaxo_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VAXO_PC_PREFIX_FROM_PCDIR /prefix/${vaxo_pc_dir} /prefix)
string(REGEX REPLACE "/$" "" VAXO_PC_PREFIX_FROM_PCDIR "${VAXO_PC_PREFIX_FROM_PCDIR}")
list(TRANSFORM wxWidgets_INCLUDE_DIRS PREPEND -I OUTPUT_VARIABLE vaxo_pc_wx_includes)
list(TRANSFORM wxWidgets_DEFINITIONS PREPEND -D OUTPUT_VARIABLE vaxo_pc_wx_definitions)
string(JOIN " " VAXO_PC_WX_CFLAGS ${vaxo_pc_wx_includes} ${vaxo_pc_wx_definitions} ${wxWidgets_CXX_FLAGS})
set(vaxo_pc_wx_libraries ${wxWidgets_LIBRARIES})
list(REMOVE_ITEM vaxo_pc_wx_libraries "")
string(JOIN " " VAXO_PC_WX_LIBS ${vaxo_pc_wx_libraries})
configure_file(${CMAKE_CURRENT_LIST_DIR}/vaxo.pc.in ${PROJECT_BINARY_DIR}/cmake/vaxo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/vaxo.pc DESTINATION ${vaxo_pc_dir} COMPONENT dev)
