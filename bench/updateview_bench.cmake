# updateView of Ferrowick's dialog with a dump of 100,000 events.
if(TARGET ferrowick_qt)
  benchmark_program(updateview_bench SOURCES updateview_bench.cpp LIBS ferrowick_qt)
endif()
