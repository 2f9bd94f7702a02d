tw_fuzzer(fuzz_scene_boxes ${CMAKE_CURRENT_LIST_DIR}/SceneBoxFuzz.cpp LIBS aquarium CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
