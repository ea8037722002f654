# vaxo::wxWidgets: the wxWidgets that FindwxWidgets found, as one imported
# target. This build and the installed package both make it with this file,
# so the exported libraries can name it and a consumer's own find of
# wxWidgets fills it in: nothing of this machine's paths is baked into the SDK.
if(NOT TARGET vaxo::wxWidgets)
  add_library(vaxo::wxWidgets INTERFACE IMPORTED)
  if(TARGET wxWidgets::wxWidgets)  # newer CMake's find module makes one itself
    set_property(TARGET vaxo::wxWidgets PROPERTY INTERFACE_LINK_LIBRARIES wxWidgets::wxWidgets)
  else()
    set(_vaxo_wx_libraries ${wxWidgets_LIBRARIES})
    list(REMOVE_ITEM _vaxo_wx_libraries "")
    set_target_properties(vaxo::wxWidgets PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${wxWidgets_INCLUDE_DIRS}"
      INTERFACE_COMPILE_DEFINITIONS "${wxWidgets_DEFINITIONS}"
      INTERFACE_COMPILE_OPTIONS "${wxWidgets_CXX_FLAGS}"
      INTERFACE_LINK_LIBRARIES "${_vaxo_wx_libraries}")
    unset(_vaxo_wx_libraries)
  endif()
endif()
