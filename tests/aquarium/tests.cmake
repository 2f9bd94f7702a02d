# The headless device of the Direct3D tests with the effect fixture of the render tests, the image
# writers for the pictures they keep; the built effects and the System archive that the content build made.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9/ImageWriters.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/EffectFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/ReferencePicture.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TEST_PNG PkgConfig::TEST_JPEG)
add_dependencies(${TEST_TARGET} effects)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}"
                                                  TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(${TEST_TARGET} system_archive)
# The tank scene's tests write their models with the models tests' helpers, and their tanks with the
# content makers' archive and tank writers.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/models/ModelFixture.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE content)
# The creature runs swim in the default tanks that the content build made, with its species.
add_dependencies(${TEST_TARGET} tanks species)
