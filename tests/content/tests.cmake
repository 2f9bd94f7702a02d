# The vmftool tests run the built tool.
add_dependencies(${TEST_TARGET} vmftool)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_VMFTOOL="$<TARGET_FILE:vmftool>")
# The fxotool tests run the built tool, which needs the headless device of the test environment.
add_dependencies(${TEST_TARGET} fxotool)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_FXOTOOL="$<TARGET_FILE:fxotool>")
