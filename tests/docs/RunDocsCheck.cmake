# cmake -P script: configures this source tree with the API reference on (nothing else built)
# and builds the `docs` target, whose Doxygen run fails on any warning.
include(${KQ_SOURCE_DIR}/tests/package/KQRunCommand.cmake)

set(build ${KQ_WORK_DIR}/build)
file(REMOVE_RECURSE ${KQ_WORK_DIR})
run(${CMAKE_COMMAND} -S ${KQ_SOURCE_DIR} -B ${build} -G ${KQ_GENERATOR}
    -DKQ_BUILD_DOCS=ON -DKQ_BUILD_TESTS=OFF -DKQ_BUILD_EXAMPLES=OFF -DKQ_BUILD_PYTHON=OFF)
run(${CMAKE_COMMAND} --build ${build} --target docs)
