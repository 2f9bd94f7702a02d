tw_resources(${TEST_TARGET}
  TestAtt.x RCDATA data/att.x)
