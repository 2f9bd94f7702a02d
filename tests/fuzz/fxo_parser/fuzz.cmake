tw_fuzzer(fuzz_fxo_parser ${CMAKE_CURRENT_LIST_DIR}/FuzzFxoParser.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
