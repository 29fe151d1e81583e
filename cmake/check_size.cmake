# cmake -DFILE=<path> -DLIMIT=<bytes> -P check_size.cmake: fails when the file is larger.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
math(EXPR room "${LIMIT} - ${size}")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${name}: ${size} bytes, ${LIMIT} at most (${room} bytes of room)")
endif()
message(STATUS "${name}: ${size} bytes, ${LIMIT} at most (${room} bytes of room)")
