# kv_library(target folder [DEPS ...]): one static library from every .cpp below the
# folder; an empty folder gives an interface target so dependants link unchanged.
function(kv_library target folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${A_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${A_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${target})
endfunction()

# kv_link_whole_archive(target): links every static library of ours that the target
# reaches through its links with --whole-archive, ahead of everything else. Classes
# register with the object factory from static objects in their own .cpp files, which
# nothing references by name; a plain static link would drop them. Every executable
# of the build gets this automatically at the end of configuration (below); nobody
# needs to call it.
function(kv_link_whole_archive target)
  get_target_property(done ${target} KV_WHOLE_ARCHIVE)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES KV_WHOLE_ARCHIVE ON)
  get_property(ours GLOBAL PROPERTY KV_LIBRARIES)
  get_target_property(todo ${target} LINK_LIBRARIES)
  set(reached)
  while(todo)
    list(POP_FRONT todo item)
    if(NOT item IN_LIST ours OR item IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${item})
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(archives)
  foreach(item ${reached})
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives "$<TARGET_FILE:${item}>")
    endif()
  endforeach()
  if(archives)
    list(JOIN archives " " joined)
    # Whole archives come first, so the normal links after them find every member
    # already present and pull no second copy.
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive ${joined} -Wl,--no-whole-archive")
  endif()
endfunction()

# Applies kv_link_whole_archive to every executable below `dir`.
function(kv_link_whole_archive_below dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      kv_link_whole_archive(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    kv_link_whole_archive_below(${subdir})
  endforeach()
endfunction()

# Runs once the whole project is configured, so executables added anywhere (game,
# tools, tests, benchmarks) are covered with their final links.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_link_whole_archive_below ${CMAKE_SOURCE_DIR})
