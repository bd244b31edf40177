# Run by CMake after a Qt Test program is linked (see qt_test in
# tests/CMakeLists.txt): writes `output`, a CTest file that registers each
# test function that `program` lists with -functions as the test
# `prefix`.FUNCTION, which runs that function alone with a `timeout`.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${program} -functions
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${program} -functions failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(name "${prefix}.${CMAKE_MATCH_1}")
    string(APPEND tests "add_test([==[${name}]==] [==[${program}]==] [==[${CMAKE_MATCH_1}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${program} -functions listed no test function:\n${listing}")
endif()
file(WRITE ${output} "${tests}")
