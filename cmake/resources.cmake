# Program resources: raw-data items addressed by name. On Windows they become
# RCDATA entries of a generated .rc file; elsewhere a generated C++ source
# that assembles the files in (.incbin) with a table that the back end's
# System::resource() reads.
#
# launcher_add_resources(<target> NAME1 file1 NAME2 TARGET:program ...)
#
# A file of the form TARGET:<program> is that program of this build, stripped
# of its symbols; the target then depends on the program, so
# that it always carries the program's current build.
function(launcher_add_resources target)
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(names "")
  set(files "")
  set(programs "")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} file)
    if(file MATCHES "^TARGET:(.+)$")
      set(program ${CMAKE_MATCH_1})
      set(file ${gen_dir}/${program}${CMAKE_EXECUTABLE_SUFFIX})
      if(NOT program IN_LIST programs)
        list(APPEND programs ${program})
        if(CMAKE_STRIP)
          set(copy_command ${CMAKE_STRIP} --strip-all -o ${file} $<TARGET_FILE:${program}>)
        else()
          set(copy_command ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${file})
        endif()
        add_custom_command(
          OUTPUT ${file}
          COMMAND ${copy_command}
          DEPENDS ${program}
          COMMENT "Taking ${program} as a resource of ${target}"
          VERBATIM)
      endif()
    endif()
    list(APPEND names ${name})
    list(APPEND files ${file})
  endforeach()
  if(WIN32)
    set(rc "")
    foreach(name file IN ZIP_LISTS names files)
      string(APPEND rc "${name} RCDATA \"${file}\"\n")
    endforeach()
    file(WRITE ${gen_dir}/resources.rc.in "${rc}")
    configure_file(${gen_dir}/resources.rc.in ${gen_dir}/resources.rc COPYONLY)
    target_sources(${target} PRIVATE ${gen_dir}/resources.rc)
    # The resource compiler reports no dependencies: a changed file must
    # still rebuild the resources.
    set_property(SOURCE ${gen_dir}/resources.rc APPEND PROPERTY OBJECT_DEPENDS ${files})
  else()
    # Lists travel to the script joined with "|", which no shell splits on
    # inside quotes. The source is rewritten whenever a file changed, so
    # that its object is compiled again with the new bytes.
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
  if(programs)
    add_dependencies(${target} ${programs})
  endif()
endfunction()
