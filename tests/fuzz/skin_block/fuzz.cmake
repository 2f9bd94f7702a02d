tw_fuzzer(fuzz_skin_block ${CMAKE_CURRENT_LIST_DIR}/SkinBlockFuzz.cpp LIBS models CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
