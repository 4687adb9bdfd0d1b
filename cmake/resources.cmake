# Program resources: raw-data items addressed by name. On Windows they become
# RCDATA entries of a generated .rc file; elsewhere a generated C++ table that
# the back end's System::resource() reads.
#
# launcher_add_resources(<target> NAME1 file1 NAME2 file2 ...)
function(launcher_add_resources target)
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  set(names "")
  set(files "")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} file)
    list(APPEND names ${name})
    list(APPEND files ${file})
  endforeach()
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  if(WIN32)
    set(rc "")
    foreach(name file IN ZIP_LISTS names files)
      string(APPEND rc "${name} RCDATA \"${file}\"\n")
    endforeach()
    file(WRITE ${gen_dir}/resources.rc.in "${rc}")
    configure_file(${gen_dir}/resources.rc.in ${gen_dir}/resources.rc COPYONLY)
    target_sources(${target} PRIVATE ${gen_dir}/resources.rc)
  else()
    # Lists travel to the script joined with "|", which no shell splits on
    # inside quotes.
    string(REPLACE ";" "|" joined_names "${names}")
    string(REPLACE ";" "|" joined_files "${files}")
    add_custom_command(
      OUTPUT ${gen_dir}/embedded_resources.cpp
      COMMAND ${CMAKE_COMMAND} -DOUT=${gen_dir}/embedded_resources.cpp
              "-DNAMES=${joined_names}" "-DFILES=${joined_files}"
              -P ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
      COMMENT "Embedding resources of ${target}"
      VERBATIM)
    target_sources(${target} PRIVATE ${gen_dir}/embedded_resources.cpp)
  endif()
endfunction()
