# The writers' output is read back on the headless device, and builder geometry is drawn through the
# model effect that the content build made.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/RenderFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/EffectFixture.cpp)
add_dependencies(${TEST_TARGET} effects)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}")
