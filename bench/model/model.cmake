bv_bench(model_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/model/model_bench.cpp
  ${PROJECT_SOURCE_DIR}/bench/support/big_match.cpp LINK bv_model)
bv_bench(project_file_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/model/project_file_bench.cpp
  ${PROJECT_SOURCE_DIR}/bench/support/big_match.cpp LINK bv_model)
