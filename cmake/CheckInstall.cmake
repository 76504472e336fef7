# Installs the built library into a scratch prefix, then builds and runs the
# example client against it, once through the CMake package and once through
# pkg-config.
# Run with: cmake -DBUILD=<build dir> -DSOURCE=<source dir> -P CheckInstall.cmake
set(prefix "${BUILD}/install-check/prefix")
set(work "${BUILD}/install-check")
file(REMOVE_RECURSE "${work}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGV}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
run(${CMAKE_COMMAND} -S "${SOURCE}/examples/consumer" -B "${work}/cmake" -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${work}/cmake")
run("${work}/cmake/consumer")
if(NOT last_output STREQUAL "sample 1\nMärz\n")
  message(FATAL_ERROR "consumer printed: ${last_output}")
endif()

# pkg-config: compile the same client by hand.
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pc "${prefix}/*/qmxbasepack.pc")
get_filename_component(pcdir "${pc}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pcdir}")
run(${PKG_CONFIG} --cflags --libs qmxbasepack)
separate_arguments(flags UNIX_COMMAND "${last_output}")
get_filename_component(libdir "${pcdir}" DIRECTORY)
run(c++ "${SOURCE}/examples/consumer/main.cc" ${flags} -Wl,-rpath,${libdir} -o "${work}/consumer-pc")
run("${work}/consumer-pc")
