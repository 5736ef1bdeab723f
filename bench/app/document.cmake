bv_bench(app_document_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_bench.cpp ${PROJECT_SOURCE_DIR}/bench/support/big_match.cpp
  LINK bv_app WIDGETS)
