# Regenerates every copy of the step's outputs into the build tree and
# compares each with the checked-in file, byte for byte (ctest runs it; see
# src/CMakeLists.txt). Fails naming every file that differs.
execute_process(COMMAND ${PYTHON} ${GENERATOR} --into ${OUTPUT}
  OUTPUT_VARIABLE written ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status}): ${problem}")
endif()
string(REPLACE "\n" ";" written "${written}")
set(differing)
foreach(file ${written})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${file} ${SOURCE_DIR}/${file}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND differing ${file})
  endif()
endforeach()
if(NOT written)
  message(FATAL_ERROR "${GENERATOR} wrote no file")
endif()
if(differing)
  string(REPLACE ";" ", " differing "${differing}")
  message(FATAL_ERROR "not what src/signals/step_signals.toml gives: ${differing} (see ${OUTPUT}); "
                      "rewrite them: /usr/bin/python3 src/signals/generate_signals.py")
endif()
