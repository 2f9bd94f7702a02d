tw_fuzzer(fuzz_model_entry ${CMAKE_CURRENT_LIST_DIR}/FuzzModelEntry.cpp LIBS models CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
