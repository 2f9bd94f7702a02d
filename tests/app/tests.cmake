# The instance stand-in (tests/support/instance_standin) and the program itself, for the start-up tests.
if(NOT TARGET tw_instance_standin)
  add_executable(tw_instance_standin ${CMAKE_SOURCE_DIR}/tests/support/instance_standin/InstanceStandIn.cpp)
  target_link_libraries(tw_instance_standin PRIVATE platform)
endif()
add_dependencies(${TEST_TARGET} tw_instance_standin Tidewren)
target_compile_definitions(${TEST_TARGET} PRIVATE
  TW_STANDIN_PATH="$<TARGET_FILE:tw_instance_standin>"
  TW_PROGRAM_PATH="$<TARGET_FILE:Tidewren>")
# The headless device's driver allocations, as the device tests list them.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp)
