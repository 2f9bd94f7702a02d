tw_fuzzer(fuzz_xfile ${CMAKE_CURRENT_LIST_DIR}/XFileFuzz.cpp LIBS models CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
