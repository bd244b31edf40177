# Runs a companion over the winmm stand-in and judges its exit status and
# output; for a receive, the dump the stand-in plays into input 0 (COPIES
# back-to-back copies of SAMPLE) must be saved whole whenever the program
# says it succeeded.
#   cmake -DEMULATOR=... -DPROGRAM=... -DARGS=a|b -DSETTINGS=VAR=VALUE|...
#         -DSTATUS=N[|N...] -DOUTPUT=REGEX [-DSAMPLE=... -DCOPIES=N -DFOLDER=...]
#         -P standin_run_test.cmake
# The stand-in beside the program in place of Wine's winmm.
set(ENV{WINEDLLOVERRIDES} "winmm=n")
cmake_policy(SET CMP0057 NEW) # IN_LIST
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "|" ";" SETTINGS "${SETTINGS}")
foreach(setting IN LISTS SETTINGS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${setting}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()

if(DEFINED SAMPLE)
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} convert ${SAMPLE} ${FOLDER}/one.syx RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not convert ${SAMPLE} to .syx (${status})")
  endif()
  set(copies "")
  foreach(copy RANGE 1 ${COPIES})
    list(APPEND copies ${FOLDER}/one.syx)
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${copies} OUTPUT_FILE ${FOLDER}/burst.syx RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not write the burst (${status})")
  endif()
  set(ENV{WINMM_STANDIN_PLAY} ${FOLDER}/burst.syx)
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
string(REPLACE "|" ";" STATUS "${STATUS}")
if(NOT status IN_LIST STATUS)
  message(FATAL_ERROR "exit status ${status}, not ${STATUS}")
endif()
if(NOT "${output}${errors}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not say \"${OUTPUT}\"")
endif()
if(DEFINED SAMPLE AND status EQUAL 0)
  file(READ ${FOLDER}/burst.syx sent HEX)
  file(READ ${FOLDER}/received.syx saved HEX)
  if(NOT sent STREQUAL saved)
    string(LENGTH "${sent}" sent_length)
    string(LENGTH "${saved}" saved_length)
    math(EXPR sent_length "${sent_length} / 2")
    math(EXPR saved_length "${saved_length} / 2")
    message(FATAL_ERROR "saved ${saved_length} bytes that differ from the ${sent_length} bytes played, with exit status 0")
  endif()
endif()
