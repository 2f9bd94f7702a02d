tw_fuzzer(fuzz_anim_set ${CMAKE_CURRENT_LIST_DIR}/AnimSetFuzz.cpp LIBS models CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
