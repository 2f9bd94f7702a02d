tw_resources(${TEST_TARGET}
  TestAtt.x RCDATA data/att.x)
# Models and collision meshes are read into buffers of the headless device of the Direct3D tests;
# models draw through the effects that the content build made, with textures from the image writers
# of the D3DX tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9/ImageWriters.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/DeviceFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/HostLeaks.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/EffectFixture.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/render/ReferencePicture.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TEST_PNG PkgConfig::TEST_JPEG)
add_dependencies(${TEST_TARGET} effects)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_PROGRAM_DIR="${TW_PROGRAM_DIR}" TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The default tank's obstacle hulls, as its maker builds them.
target_link_libraries(${TEST_TARGET} PRIVATE content_tanks)
