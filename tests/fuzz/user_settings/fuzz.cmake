tw_fuzzer(fuzz_user_settings ${CMAKE_CURRENT_LIST_DIR}/UserSettingsFuzz.cpp LIBS core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
