# The instance stand-in (tests/support/instance_standin), the foreign host window (tests/support/foreign_host)
# and the program itself, for the start-up tests.
if(NOT TARGET tw_instance_standin)
  add_executable(tw_instance_standin ${CMAKE_SOURCE_DIR}/tests/support/instance_standin/InstanceStandIn.cpp)
  target_link_libraries(tw_instance_standin PRIVATE platform)
endif()
if(NOT TARGET tw_foreign_host)
  add_executable(tw_foreign_host ${CMAKE_SOURCE_DIR}/tests/support/foreign_host/ForeignHost.cpp)
  target_link_libraries(tw_foreign_host PRIVATE PkgConfig::XTST)
endif()
add_dependencies(${TEST_TARGET} tw_instance_standin tw_foreign_host Tidewren)
target_compile_definitions(${TEST_TARGET} PRIVATE
  TW_STANDIN_PATH="$<TARGET_FILE:tw_instance_standin>"
  TW_FOREIGN_HOST_PATH="$<TARGET_FILE:tw_foreign_host>"
  TW_PROGRAM_PATH="$<TARGET_FILE:Tidewren>")
# The headless device's driver allocations, as the device tests list them.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp)
# Fixture images from the image writers of the D3DX tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9/ImageWriters.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TEST_PNG PkgConfig::TEST_JPEG)
# The aquarium's pictures: the program folder the content build made, compared with committed references.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/render/ReferencePicture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp)
add_dependencies(${TEST_TARGET} effects tanks system_archive)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}" TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                  TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
