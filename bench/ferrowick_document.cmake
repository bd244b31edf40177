benchmark_program(ferrowick_document_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ferrowick_document_bench.cpp
                  LIBS ferrowick_core)
