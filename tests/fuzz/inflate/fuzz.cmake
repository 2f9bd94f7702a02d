tw_fuzzer(fuzz_inflate ${CMAKE_CURRENT_LIST_DIR}/InflateFuzzer.cpp LIBS core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
