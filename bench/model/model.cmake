bv_bench(model_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/model/model_bench.cpp
  ${PROJECT_SOURCE_DIR}/bench/support/big_match.cpp LINK bv_model)
