# The qor-sim executable test starts the built program.
if(TARGET test_sim_pty_qor_sim AND TARGET qor-sim)
  target_compile_definitions(test_sim_pty_qor_sim PRIVATE QOR_SIM_PATH="$<TARGET_FILE:qor-sim>")
  add_dependencies(test_sim_pty_qor_sim qor-sim)
endif()
