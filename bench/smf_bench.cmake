benchmark_program(smf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/smf_bench.cpp LIBS smf)
