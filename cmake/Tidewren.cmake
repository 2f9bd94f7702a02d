# tw_library(NAME [DEPS lib...]): a static library of every .cpp below the calling folder.
function(tw_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tw_library_from(${name} "${sources}" DEPS ${ARG_DEPS})
endfunction()

# tw_fuzzer(NAME SOURCE LIBS lib... CORPUS dir): a fuzz target. With clang and TW_LIBFUZZER it is a
# libFuzzer binary; otherwise it is linked with a driver that replays every file of the seed corpus,
# and that replay runs as a test.
function(tw_fuzzer name source)
  cmake_parse_arguments(ARG "" "CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(TW_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
  endif()
endfunction()

# tw_library_from(NAME SOURCES [DEPS lib...]): as tw_library, from a given source list.
function(tw_library_from name sources)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
