# Benchmark of the simulated phone's video server (a plain program, run by hand:
#   build/<dir>/bin/phone_sim_video_bench [seconds]).
# Included from tools/phone-sim/video and from bench/, defined once.
if(NOT TARGET phone_sim_video_bench AND TARGET zelvo_phone_sim_video)
  add_executable(phone_sim_video_bench ${CMAKE_CURRENT_LIST_DIR}/phone_sim_video_bench.cpp)
  target_link_libraries(phone_sim_video_bench PRIVATE zelvo_phone_sim_video zelvo_warnings)
endif()
