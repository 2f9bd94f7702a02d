tw_fuzzer(fuzz_image_png ${CMAKE_CURRENT_LIST_DIR}/FuzzImagePng.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
