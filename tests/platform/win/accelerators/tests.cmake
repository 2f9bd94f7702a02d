# Accelerator tables as the program stores them: RT_ACCELERATOR (type 9) resources.
tw_resources(${TEST_TARGET}
  101 9 data/Keys.bin
  102 9 data/Unterminated.bin)
