# The System archive that the content build made, read back on the headless device.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/RenderFixture.cpp)
add_dependencies(${TEST_TARGET} system_archive)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}")
