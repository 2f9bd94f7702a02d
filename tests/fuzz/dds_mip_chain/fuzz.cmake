tw_fuzzer(fuzz_dds_mip_chain ${CMAKE_CURRENT_LIST_DIR}/FuzzDdsMipChain.cpp LIBS render CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
