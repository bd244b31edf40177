# Runs clang-format over every C++ file of the source tree and fails when
# one is not laid out as .clang-format says (cmake -D clang_format=PROGRAM
# -D source_dir=DIR -P format_test.cmake). Build folders, which hold a
# CMakeCache.txt, and hidden folders are left out.
file(GLOB top_level RELATIVE ${source_dir} ${source_dir}/*)
set(sources)
foreach(entry ${top_level})
  if(IS_DIRECTORY ${source_dir}/${entry} AND NOT entry MATCHES "^\\." AND NOT EXISTS ${source_dir}/${entry}/CMakeCache.txt)
    file(GLOB_RECURSE found ${source_dir}/${entry}/*.cpp ${source_dir}/${entry}/*.h)
    list(APPEND sources ${found})
  endif()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${source_dir}")
endif()
execute_process(COMMAND ${clang_format} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${complaints}\nNot laid out as .clang-format says; run clang-format -i on the files named above.")
endif()
message(STATUS "${count} files laid out as .clang-format says")
