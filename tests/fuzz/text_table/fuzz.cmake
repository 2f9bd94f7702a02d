tw_fuzzer(fuzz_text_table ${CMAKE_CURRENT_LIST_DIR}/TextTableFuzz.cpp LIBS core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
