# The tests read the species and pools the build made back through the system's own readers, on the
# headless device; one test runs the maker again to see that it writes the same bytes, and the swims
# and pictures use the species' own creature classes.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/RenderFixture.cpp)
add_dependencies(${TEST_TARGET} species tanks)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}"
                                                  TW_SPECIESMAKER="$<TARGET_FILE:speciesmaker>")
# The pictures are built and drawn with the species maker's own library and kept as PNG files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/aquarium/Pictures.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9/ImageWriters.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9)
target_link_libraries(${TEST_TARGET} PRIVATE content_species PkgConfig::TEST_PNG)
add_dependencies(${TEST_TARGET} system_archive)
