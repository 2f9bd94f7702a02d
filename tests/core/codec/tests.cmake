# zlib is the yardstick the codec is checked against; only tests and benchmarks link it.
find_package(ZLIB REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE ZLIB::ZLIB)
