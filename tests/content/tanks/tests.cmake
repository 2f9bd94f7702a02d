# The tests read the tanks that the build made back through the system's own readers, on the headless
# device; one test runs the maker again to see that it writes the same bytes.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/RenderFixture.cpp)
add_dependencies(${TEST_TARGET} tanks)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}"
                                                  TW_TANKMAKER="$<TARGET_FILE:tankmaker>")
