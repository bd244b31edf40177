# ferrowick-cli's '-' carries a dump byte for byte: the same MIDI file as
# when it is written by name, both to standard output and from standard
# input. A MIDI file holds 0A bytes, which a text-mode stream (Windows')
# would turn into 0D 0A.
#   cmake -DPROGRAM=... -DSAMPLE=... -DFOLDER=... [-DEMULATOR=...] -P standard_streams_test.cmake
function(run)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors
                  ${redirect})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ferrowick-cli ${ARGN} failed (${status}): ${errors}")
  endif()
endfunction()

function(expect_same_file expected found what)
  file(READ ${expected} expected_bytes HEX)
  file(READ ${found} found_bytes HEX)
  if(NOT expected_bytes STREQUAL found_bytes)
    file(SIZE ${expected} expected_size)
    file(SIZE ${found} found_size)
    message(FATAL_ERROR "${what}: ${found_size} bytes, not the ${expected_size} bytes of the file written by name")
  endif()
endfunction()

file(MAKE_DIRECTORY ${FOLDER})
set(redirect "")
run(convert ${SAMPLE} ${FOLDER}/by-name.mid)
set(redirect OUTPUT_FILE ${FOLDER}/to-standard-output.mid)
run(convert ${SAMPLE} -)
expect_same_file(${FOLDER}/by-name.mid ${FOLDER}/to-standard-output.mid "the MIDI file on standard output")
set(redirect INPUT_FILE ${FOLDER}/by-name.mid)
run(convert - ${FOLDER}/from-standard-input.mid)
expect_same_file(${FOLDER}/by-name.mid ${FOLDER}/from-standard-input.mid "the MIDI file from standard input")
