tw_fuzzer(fuzz_packed_dib ${CMAKE_CURRENT_LIST_DIR}/FuzzPackedDib.cpp LIBS render CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
