# The layers' include roots. Every include is spelled from the repository root
# ("hostside/formats/job_file.h", "plugin/panel/event_handler.h"), yet the root
# itself is on no target's include path: each layer publishes a folder in the
# build tree holding one link, named as the layer's folder, to its sources. A
# target finds a layer's headers only when it links that layer, so an include
# against the layers' direction fails to compile.
#
#   vaxo_layer_headers(<target> <folder>)   e.g. (plugin_panel plugin/panel)
function(vaxo_layer_headers target folder)
  string(MAKE_C_IDENTIFIER ${folder} root_name)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${root_name})
  get_filename_component(link_parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
