# The screen quads and buffer helpers draw on the headless device of the Direct3D tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp)
