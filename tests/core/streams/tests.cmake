tw_resources(${TEST_TARGET}
  Sample.vmf RCDATA data/bytes.bin
  Empty.vmf RCDATA data/empty.bin)
