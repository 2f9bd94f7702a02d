# The fixtures are written with the same libraries the readers use, so the tests link them too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TEST_PNG PkgConfig::TEST_JPEG)
# Surface and texture loading runs on the headless device of the Direct3D tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp)
