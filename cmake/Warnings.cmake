# Engine text is Shift-JIS at run time; sources stay UTF-8.
set(ORVENTIS_EXEC_CHARSET -fexec-charset=CP932)

function(orventis_target_defaults target)
  target_compile_options(${target} PRIVATE ${ORVENTIS_EXEC_CHARSET} -Wall -Wextra -Wno-unused-parameter)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
