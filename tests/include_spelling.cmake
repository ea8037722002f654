# Every quoted include is spelled from the repository root, so that one header
# has one name and only the layers a target links can be named (a same-folder
# "x.h" or a "../" would bypass the layers' include roots). The contract
# headers are included as <vaxo/...>.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/plugin/*.cpp ${SOURCE_DIR}/plugin/*.h ${SOURCE_DIR}/hostlib/*.cpp ${SOURCE_DIR}/hostlib/*.h
     ${SOURCE_DIR}/hostside/*.cpp ${SOURCE_DIR}/hostside/*.h ${SOURCE_DIR}/validator/*.cpp ${SOURCE_DIR}/validator/*.h
     ${SOURCE_DIR}/workbench/*.cpp ${SOURCE_DIR}/workbench/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.h
     ${SOURCE_DIR}/sdk/*.h)
set(wrong)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
    if(NOT name MATCHES "^(plugin|hostside|validator|workbench|tests|bench|fuzz)/" OR name MATCHES "\\.\\./")
      list(APPEND wrong "${source}: #include \"${name}\"")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " wrong)
  message(FATAL_ERROR "includes not spelled from the repository root "
                      "(\"hostside/formats/job_file.h\", the contract as <vaxo/...>):\n  ${wrong}")
endif()
