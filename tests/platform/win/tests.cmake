# The stand-in for another running instance (tests/support/instance_standin).
if(NOT TARGET tw_instance_standin)
  add_executable(tw_instance_standin ${CMAKE_SOURCE_DIR}/tests/support/instance_standin/InstanceStandIn.cpp)
  target_link_libraries(tw_instance_standin PRIVATE platform)
endif()
add_dependencies(${TEST_TARGET} tw_instance_standin)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_STANDIN_PATH="$<TARGET_FILE:tw_instance_standin>")
# The GL driver's and the sanitizer runtime's own lifetime allocations, as the device tests list them.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp)
