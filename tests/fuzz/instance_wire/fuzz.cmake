tw_fuzzer(fuzz_instance_wire ${CMAKE_CURRENT_LIST_DIR}/InstanceWireFuzz.cpp
  LIBS platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
