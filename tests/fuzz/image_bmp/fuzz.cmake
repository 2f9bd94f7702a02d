tw_fuzzer(fuzz_image_bmp ${CMAKE_CURRENT_LIST_DIR}/FuzzImageBmp.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
