tw_fuzzer(fuzz_image_tga ${CMAKE_CURRENT_LIST_DIR}/FuzzImageTga.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
