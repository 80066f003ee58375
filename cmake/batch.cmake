# zendrel-batch runs the analysis model on a job file, with the core, the map picture's
# drawing and the plot panels (to save the result plots without a screen); zendrel-sample
# writes the synthetic example data (examples/).
add_executable(zendrel-batch app/batchmain.cpp)
target_link_libraries(zendrel-batch PRIVATE zendrelcore zendrelpicture zendrelplot zendrelres)

add_executable(zendrel-sample app/samplemain.cpp)
target_link_libraries(zendrel-sample PRIVATE zendrelcore)

# The batch test runs the program itself: it is built first and the test knows where.
if(TARGET tst_batch)
  add_dependencies(tst_batch zendrel-batch)
  target_compile_definitions(tst_batch PRIVATE
    ZENDREL_BATCH_PROGRAM="$<TARGET_FILE:zendrel-batch>"
    ZENDREL_EXAMPLES="${CMAKE_CURRENT_SOURCE_DIR}/examples")
endif()

# The series test runs the program by name, as the README's recipes do.
if(TARGET tst_series)
  add_dependencies(tst_series zendrel-batch)
  target_compile_definitions(tst_series PRIVATE ZENDREL_BATCH_PROGRAM="$<TARGET_FILE:zendrel-batch>")
endif()

# The hostile-writes test runs the program on the example's files.
if(TARGET tst_batchwrites)
  add_dependencies(tst_batchwrites zendrel-batch)
  target_compile_definitions(tst_batchwrites PRIVATE
    ZENDREL_BATCH_PROGRAM="$<TARGET_FILE:zendrel-batch>"
    ZENDREL_EXAMPLES="${CMAKE_CURRENT_SOURCE_DIR}/examples")
endif()

# The live test runs the simulator and zendrel-batch --follow side by side.
if(TARGET tst_livefollow)
  add_dependencies(tst_livefollow zendrel-batch zendrel-sample)
  target_compile_definitions(tst_livefollow PRIVATE
    ZENDREL_BATCH_PROGRAM="$<TARGET_FILE:zendrel-batch>"
    ZENDREL_SAMPLE_PROGRAM="$<TARGET_FILE:zendrel-sample>"
    ZENDREL_EXAMPLES="${CMAKE_CURRENT_SOURCE_DIR}/examples")
endif()

# The live view's test runs the simulator beside the window's follow, and the batch's follow
# on the same frames.
if(TARGET tst_liveview)
  add_dependencies(tst_liveview zendrel-batch zendrel-sample)
  target_compile_definitions(tst_liveview PRIVATE
    ZENDREL_BATCH_PROGRAM="$<TARGET_FILE:zendrel-batch>"
    ZENDREL_SAMPLE_PROGRAM="$<TARGET_FILE:zendrel-sample>")
endif()
