# Runs the parameter record's generator and compares its output with the
# checked-in header, byte for byte (ctest runs it; see src/CMakeLists.txt).
execute_process(COMMAND ${PYTHON} ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${HEADER} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${HEADER} is not what ${GENERATOR} writes (see ${OUTPUT}); "
                      "regenerate it: python3 src/law/record/generate_parameter_record.py > src/law/record/parameter_record.hpp")
endif()
