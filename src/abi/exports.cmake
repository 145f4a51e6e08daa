# Reads the export list of Ostrel_win64 (exports.txt beside this file) into
#   OSTREL_EXPORTED_NAMES       every name, in the list's order
#   OSTREL_EXPORTED_FUNCTIONS   entry points and lookup routines
#   OSTREL_EXPORTED_DATA        writable records
#   OSTREL_EXPORTED_READ_ONLY   records in read-only storage
# of the including scope. A change of the list reconfigures the build.
set(OSTREL_EXPORT_LIST ${CMAKE_CURRENT_LIST_DIR}/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OSTREL_EXPORT_LIST})
set(OSTREL_EXPORTED_NAMES)
set(OSTREL_EXPORTED_FUNCTIONS)
set(OSTREL_EXPORTED_DATA)
set(OSTREL_EXPORTED_READ_ONLY)
file(STRINGS ${OSTREL_EXPORT_LIST} ostrel_export_lines REGEX "^[^#]")
foreach(line IN LISTS ostrel_export_lines)
  if(NOT line MATCHES "^(function|data|read-only) +([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "${OSTREL_EXPORT_LIST}: '${line}' is not 'function|data|read-only NAME'")
  endif()
  list(APPEND OSTREL_EXPORTED_NAMES ${CMAKE_MATCH_2})
  if(CMAKE_MATCH_1 STREQUAL "function")
    list(APPEND OSTREL_EXPORTED_FUNCTIONS ${CMAKE_MATCH_2})
  elseif(CMAKE_MATCH_1 STREQUAL "data")
    list(APPEND OSTREL_EXPORTED_DATA ${CMAKE_MATCH_2})
  else()
    list(APPEND OSTREL_EXPORTED_READ_ONLY ${CMAKE_MATCH_2})
  endif()
endforeach()
