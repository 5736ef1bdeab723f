bv_bench(model_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/model/model_bench.cpp LINK bv_model)
