# Build of the libraries, their tests and the example client for 32-bit x86 Linux with the host's
# compiler in -m32 mode (Debian's gcc-multilib and g++-multilib; lib32z1-dev for the tests' CRC-32
# oracle).  GoogleTest is built from its sources (Debian's googletest) with the same compiler.
#
# The executables run on the host itself when its kernel executes i386 programs (tried once per
# build tree, at configure time, with a trivial -m32 program), and under qemu-i386 (Debian's
# qemu-user) when it does not.  KQ_FORCE_QEMU=1 takes qemu-i386 all the same, so that the
# emulated path can be tried on a host that needs none: as a cache entry for this build tree, or
# in the environment when a tree is first configured (the package tests configure their clients
# with this file too, so the environment carries the choice to them as well).
#
#   cmake --preset linux32      (or -DCMAKE_TOOLCHAIN_FILE=<this file>)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# The 32-bit libraries live in /usr/lib32 (multilib) and /usr/lib/i386-linux-gnu (multiarch);
# the host's 64-bit ones must never be picked up in their place (zlib, ICU).
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)

# Which way the build's programs run, decided once per build tree (the configure step's
# try_compile projects run nothing and skip it).
get_property(kq_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT kq_in_try_compile)
  if(NOT DEFINED CACHE{KQ_I386_RUNS_NATIVELY})
    set(kq_probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/kq-i386-probe)
    file(MAKE_DIRECTORY ${kq_probe_dir})
    file(WRITE ${kq_probe_dir}/probe.c "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
    execute_process(COMMAND ${CMAKE_C_COMPILER} -m32 probe.c -o probe
                    WORKING_DIRECTORY ${kq_probe_dir}
                    RESULT_VARIABLE kq_probe_built OUTPUT_QUIET ERROR_VARIABLE kq_probe_error)
    if(NOT kq_probe_built EQUAL 0)
      message(FATAL_ERROR "${CMAKE_C_COMPILER} -m32 cannot build a program (install gcc-multilib "
                          "and g++-multilib):\n${kq_probe_error}")
    endif()
    # A program the kernel refuses ("Exec format error") gives a message here, not a number.
    execute_process(COMMAND ${kq_probe_dir}/probe RESULT_VARIABLE kq_probe_ran
                    OUTPUT_QUIET ERROR_QUIET)
    if(kq_probe_ran STREQUAL "0")
      set(kq_native ON)
    else()
      set(kq_native OFF)
    endif()
    set(KQ_I386_RUNS_NATIVELY ${kq_native} CACHE INTERNAL "Whether this host executes i386 programs")
  endif()
  option(KQ_FORCE_QEMU "Run the 32-bit programs under qemu-i386 even where the host runs them"
         "$ENV{KQ_FORCE_QEMU}")
  if(KQ_FORCE_QEMU OR NOT KQ_I386_RUNS_NATIVELY)
    find_program(KQ_QEMU_I386 qemu-i386)
    if(NOT KQ_QEMU_I386)
      message(FATAL_ERROR "The 32-bit programs must run under qemu-i386 (this host runs no i386 "
                          "program, or KQ_FORCE_QEMU is set), which is missing: install qemu-user")
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KQ_QEMU_I386})
  endif()
  # Said once per configure step (the project reads this file again for each language).
  get_property(kq_runner_said GLOBAL PROPERTY KQ_I386_RUNNER_SAID)
  if(NOT kq_runner_said)
    set_property(GLOBAL PROPERTY KQ_I386_RUNNER_SAID ON)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      message(STATUS "32-bit programs run under ${CMAKE_CROSSCOMPILING_EMULATOR}")
    else()
      message(STATUS "32-bit programs run natively")
    endif()
  endif()
endif()
