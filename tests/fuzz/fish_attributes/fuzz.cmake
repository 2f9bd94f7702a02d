tw_fuzzer(fuzz_fish_attributes ${CMAKE_CURRENT_LIST_DIR}/FishAttributesFuzz.cpp LIBS aquarium CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
