benchmark_program(ports_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ports_bench.cpp LIBS ports)
