# The Debian packages, made by CPack (`./x package`): vaxo-workbench with the
# program, the plug-in, the stand-in libraries, the catalogs and the desktop
# files; vaxo-workbench-dev with the SDK (headers, CMake package, pkg-config
# file) a plug-in author builds against. Their library dependencies come from
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaxo-workbench)
set(CPACK_PACKAGE_VENDOR "Custom Output developers")
set(CPACK_PACKAGE_CONTACT "Custom Output developers <custom-output@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reference host and plug-in for custom output elements")
set(CPACK_PACKAGE_DESCRIPTION
    "vaxo-workbench loads the Custom Output plug-in for laser scanner controllers\n\
and drives it through its exports as the host does: a window with the\n\
plug-in's panel, the output packet and a virtual controller, and headless\n\
commands that decode saved images, build packets and validate plug-ins.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stand-in libraries are the package's own: dpkg-shlibdeps finds them in the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/hostlib)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vaxo-workbench)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME vaxo-workbench-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "vaxo-workbench (= ${PROJECT_VERSION}), libwxgtk3.2-dev")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "reference host, plug-in and validator for custom output elements\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "SDK for plug-ins of the Custom Output interface\n\
The headers of the host contract, the stand-in support libraries' link\n\
names, a CMake package (vaxo::sdk) and a pkg-config file.")
set(CPACK_STRIP_FILES ON)
# The stand-in libraries: their shlibs file, and ldconfig run by a trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
file(WRITE ${PROJECT_BINARY_DIR}/debian-control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-control/triggers)
# Each package's copyright file and changelog, as Debian's policy asks.
set(doc_dir ${PROJECT_BINARY_DIR}/debian-doc)
file(WRITE ${doc_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vaxo-workbench\n\nFiles: *\nCopyright: 2026 Custom Output developers\nLicense: custom\n"
  " All rights reserved by the Custom Output developers.\n")
file(WRITE ${doc_dir}/changelog
  "vaxo-workbench (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Release ${PROJECT_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  Thu, 24 Dec 2026 00:00:00 +0000\n")
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nf ${doc_dir}/changelog)
foreach(component IN ITEMS runtime dev)
  string(TOUPPER ${component} upper)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME} COMPONENT ${component})
endforeach()
include(CPack)
