tw_fuzzer(fuzz_packed_block ${CMAKE_CURRENT_LIST_DIR}/PackedBlockFuzzer.cpp LIBS core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
