# The fidelity measurements (measure.h, spectrum.h) as a library of their
# own: snrl_fidelity prints them, the fidelity test in tests/sound checks
# them against the design targets. Included from both places, defined once.
include_guard(GLOBAL)

add_library(snrl_fidelity_analysis STATIC
  ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp)
target_include_directories(snrl_fidelity_analysis PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(snrl_fidelity_analysis PUBLIC snrl_synth)
