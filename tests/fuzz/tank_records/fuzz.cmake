tw_fuzzer(fuzz_tank_records ${CMAKE_CURRENT_LIST_DIR}/FuzzTankRecords.cpp LIBS aquarium content CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
