# A "Language" archive compiled into the test program as a resource, packed at build time by vmftool.
set(language_dir ${CMAKE_CURRENT_BINARY_DIR}/${TEST_TARGET}_language)
add_custom_command(
  OUTPUT ${language_dir}/Language.vmf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${language_dir}
  COMMAND vmftool pack ${language_dir}/Language.vmf ${CMAKE_CURRENT_LIST_DIR}/data/System.txt
  DEPENDS vmftool ${CMAKE_CURRENT_LIST_DIR}/data/System.txt
  VERBATIM)
tw_resources(${TEST_TARGET} Language.vmf RCDATA ${language_dir}/Language.vmf)
