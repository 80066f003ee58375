# zendrel-sample writes the synthetic example data (examples/).
add_executable(zendrel-sample app/samplemain.cpp)
target_link_libraries(zendrel-sample PRIVATE zendrelcore)
