tw_fuzzer(fuzz_image_jpeg ${CMAKE_CURRENT_LIST_DIR}/FuzzImageJpeg.cpp LIBS platform CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
