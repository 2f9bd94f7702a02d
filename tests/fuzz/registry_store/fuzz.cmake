tw_fuzzer(fuzz_registry_store ${CMAKE_CURRENT_LIST_DIR}/RegistryStoreFuzz.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
