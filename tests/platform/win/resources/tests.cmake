tw_resources(${TEST_TARGET}
  Greeting.txt RCDATA data/greeting.txt
  110 RCDATA data/binary.bin
  Empty.bin 10 data/empty.bin
  Layout "TWTEXT" data/greeting.txt)
