# The vmftool tests run the built tool.
add_dependencies(${TEST_TARGET} vmftool)
target_compile_definitions(${TEST_TARGET} PRIVATE TW_VMFTOOL="$<TARGET_FILE:vmftool>")
