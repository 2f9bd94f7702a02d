# The script that turns data files into a source file of program resources (tw_resources).
set(TW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

# tw_library(NAME [DEPS lib...]): a static library of every .cpp below the calling folder.
function(tw_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tw_library_from(${name} "${sources}" DEPS ${ARG_DEPS})
endfunction()

# tw_fuzzer(NAME SOURCE LIBS lib... CORPUS dir): a fuzz target. With clang and TW_LIBFUZZER it is a
# libFuzzer binary, listed with its corpus for `make fuzz` (tw_fuzzer_list); otherwise it is linked
# with a driver that replays every file of the seed corpus, and that replay runs as a test.
function(tw_fuzzer name source)
  cmake_parse_arguments(ARG "" "CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(TW_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TW_FUZZERS ${name})
    set_property(GLOBAL APPEND PROPERTY TW_FUZZER_LINES "$<TARGET_FILE:${name}> ${ARG_CORPUS}\n")
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
  endif()
endfunction()

# tw_fuzzer_list(): after every tw_fuzzer, the target `fuzzers` that builds them all, and the file
# fuzzers.txt in the build folder with one line per target: its program and its seed corpus.
function(tw_fuzzer_list)
  get_property(targets GLOBAL PROPERTY TW_FUZZERS)
  get_property(lines GLOBAL PROPERTY TW_FUZZER_LINES)
  string(REPLACE ";" "" lines "${lines}")
  add_custom_target(fuzzers DEPENDS ${targets})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}")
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

# tw_resources(TARGET name type file [name type file ...]): embeds the files into TARGET at build time
# as program resources, found with FindResourceA (platform/win/resources.h). A name or type written as
# a number (or "#n") is an id; the type RCDATA is id 10. Relative files are taken from the calling
# file's folder. One call per target, in the folder that defines it: the generated source defines the
# program's resource table. Embedding takes a few seconds per megabyte.
function(tw_resources target)
  list(LENGTH ARGN n)
  math(EXPR rest "${n} % 3")
  if(n EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "tw_resources(${target}): expected name type file triples")
  endif()
  get_target_property(done ${target} TW_HAS_RESOURCES)
  if(done)
    message(FATAL_ERROR "tw_resources(${target}): one call per target")
  endif()
  set_target_properties(${target} PROPERTIES TW_HAS_RESOURCES ON)
  set(manifest "")
  set(files "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR t "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET ARGN ${i} name)
    list(GET ARGN ${t} type)
    list(GET ARGN ${f} file)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_LIST_DIR})
    string(APPEND manifest "${name}|${type}|${file}\n")
    list(APPEND files "${file}")
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  file(GENERATE OUTPUT ${dir}/manifest.txt CONTENT "${manifest}")
  add_custom_command(
    OUTPUT ${dir}/resources.cpp
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${dir}/manifest.txt -DOUTPUT=${dir}/resources.cpp -P ${TW_EMBED_SCRIPT}
    DEPENDS ${files} ${dir}/manifest.txt ${TW_EMBED_SCRIPT}
    COMMENT "Embedding resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/resources.cpp)
endfunction()
