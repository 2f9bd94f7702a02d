tw_fuzzer(fuzz_image_dds ${CMAKE_CURRENT_LIST_DIR}/FuzzImageDds.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
