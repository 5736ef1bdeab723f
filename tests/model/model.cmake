set(_model_tests ${PROJECT_SOURCE_DIR}/tests/model)
bv_test(model_tests
  SOURCES
    ${_model_tests}/drawing_test.cpp
    ${_model_tests}/project_test.cpp
    ${_model_tests}/colour_slow_in_test.cpp
    ${_model_tests}/geometry_test.cpp
  LINK bv_model bv_platform
  SLOW
    ProjectFile.AProjectAtTheEditorsLimitsOpensAgain
    ProjectFile.WhatNoCoachsProjectHoldsIsRefused)
