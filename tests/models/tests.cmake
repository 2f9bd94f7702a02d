tw_resources(${TEST_TARGET}
  TestAtt.x RCDATA data/att.x)
# Collision meshes are read from buffers of the headless device of the Direct3D tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp)
# The default tank's obstacle hulls, as its maker builds them.
target_link_libraries(${TEST_TARGET} PRIVATE content_tanks)
