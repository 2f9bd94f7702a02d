tw_fuzzer(fuzz_packfile ${CMAKE_CURRENT_LIST_DIR}/PackFileFuzz.cpp
  LIBS core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
