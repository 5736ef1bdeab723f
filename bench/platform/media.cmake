bv_bench(media_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/platform/media_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/clip_maker.cpp
  LINK bv_platform Qt6::Gui)
