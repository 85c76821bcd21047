"""Builds the Python package kqstringarray with the shared libraries inside it.

build_py configures a Release build of the shared libraries alone (no tests, no examples) in
build/python/cmake, installs it into build/python/stage and copies libKQStringArray.so.1 and its
companions libKQString.so.1 and libCKQError.so.1 into kqstringarray/_libs (their run path is
$ORIGIN, so they find each other there), with the _version.py that CMake wrote from the project
version.  The package's version is the same project version, read from CMakeLists.txt; the build
stops if the two disagree.

build_ext then builds the extension module kqstringarray._native (python/src) against the
staged headers and libraries, with the stable ABI (Py_LIMITED_API 3.10: one module for every
CPython 3.10 and later), run path $ORIGIN/_libs.  On an older Python, or with
KQSTRINGARRAY_NO_EXTENSION=1, no extension is built and the package uses its ctypes engine.

The wheel carries native code for one platform: tagged cp310-abi3-<platform> with the extension,
py3-none-<platform> without it (the ctypes engine on this platform only), never py3-none-any.
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Distribution, Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

try:
    from setuptools.command.bdist_wheel import bdist_wheel  # setuptools 70.1 and later
except ImportError:
    from wheel.bdist_wheel import bdist_wheel  # Debian: python3-wheel

ROOT = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(ROOT, "build", "python")
STAGE = os.path.join(BUILD, "stage")
LIBRARIES = ["libKQStringArray.so.1", "libKQString.so.1", "libCKQError.so.1"]
# The stable ABI the extension is built for, and the wheel tag that says so.
LIMITED_API = (3, 10)
NATIVE = (sys.version_info >= LIMITED_API
          and os.environ.get("KQSTRINGARRAY_NO_EXTENSION", "") not in ("1", "yes", "true"))


def project_version():
    """The VERSION of project(KQStringArray ...) in CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(\s*KQStringArray\b[^)]*?\bVERSION\s+(\d+\.\d+\.\d+)\b",
                          f.read())
    if not found:
        raise RuntimeError("CMakeLists.txt: no VERSION in project(KQStringArray ...)")
    return found.group(1)


def run(*command):
    print(" ".join(command), flush=True)
    subprocess.run(command, check=True)


_built = False


def build_libraries():
    """Configures, builds and installs (into build/python/stage) the shared libraries, once."""
    global _built
    if _built:
        return
    if not sys.platform.startswith("linux"):
        raise RuntimeError("the Python package build is written for Linux shared libraries")
    cmake_build = os.path.join(BUILD, "cmake")
    configure = ["cmake", "-S", ROOT, "-B", cmake_build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DKQ_BUILD_TESTS=OFF", "-DKQ_BUILD_EXAMPLES=OFF", "-DKQ_BUILD_PYTHON=OFF",
                 f"-DCMAKE_INSTALL_PREFIX={STAGE}", "-DCMAKE_INSTALL_LIBDIR=lib"]
    if shutil.which("ninja") and not os.path.exists(os.path.join(cmake_build, "CMakeCache.txt")):
        configure += ["-G", "Ninja"]
    run(*configure)
    run("cmake", "--build", cmake_build)
    shutil.rmtree(STAGE, ignore_errors=True)
    run("cmake", "--install", cmake_build, "--strip")
    _built = True


class BuildPyWithLibraries(build_py):
    """build_py, then the CMake build of the libraries into the package."""

    def run(self):
        super().run()
        build_libraries()
        cmake_build = os.path.join(BUILD, "cmake")
        package = os.path.join(self.build_lib, "kqstringarray")
        libraries = os.path.join(package, "_libs")
        shutil.rmtree(libraries, ignore_errors=True)
        os.makedirs(libraries)
        for name in LIBRARIES:
            # The file itself under its soname (a wheel holds no symbolic links).
            shutil.copy(os.path.join(STAGE, "lib", name), os.path.join(libraries, name))

        version_file = os.path.join(cmake_build, "python", "kqstringarray", "_version.py")
        with open(version_file, encoding="utf-8") as f:
            written = re.search(r'__version__ = "([^"]+)"', f.read()).group(1)
        if written != self.distribution.get_version():
            raise RuntimeError(f"CMake wrote version {written}, the package is "
                               f"{self.distribution.get_version()}")
        shutil.copy(version_file, os.path.join(package, "_version.py"))


class BuildExtAgainstStage(build_ext):
    """build_ext after the libraries are staged (their headers and .so files)."""

    def run(self):
        build_libraries()
        super().run()


class BinaryDistribution(Distribution):
    """A distribution that carries native code (the libraries, and the extension module when
    built): installed into the platform's library folder, its wheel not pure."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    """A wheel for this platform (it carries the libraries): for every CPython from 3.10 with
    the stable-ABI extension, for any Python 3 without it."""

    def get_tag(self):
        platform = super().get_tag()[2]
        if NATIVE:
            return f"cp{LIMITED_API[0]}{LIMITED_API[1]}", "abi3", platform
        return "py3", "none", platform


EXTENSIONS = [Extension(
    "kqstringarray._native",
    sources=["python/src/kqstringarray_native.cpp"],
    include_dirs=[os.path.join(STAGE, "include", "kqstringarray")],  # the headers' own folder
    library_dirs=[os.path.join(STAGE, "lib")],
    libraries=["KQStringArray", "KQString", "CKQError", "stdc++"],
    runtime_library_dirs=["$ORIGIN/_libs"],
    define_macros=[("Py_LIMITED_API", f"0x{LIMITED_API[0]:02X}{LIMITED_API[1]:02X}0000")],
    extra_compile_args=["-std=c++20", "-O2", "-fvisibility=hidden"],
    py_limited_api=True,
    language="c++",
)] if NATIVE else []


setup(
    version=project_version(),
    package_dir={"": "python"},
    packages=["kqstringarray"],
    ext_modules=EXTENSIONS,
    distclass=BinaryDistribution,
    cmdclass={"build_py": BuildPyWithLibraries, "build_ext": BuildExtAgainstStage,
              "bdist_wheel": PlatformWheel},
    # Everything the build writes stays under build/python.
    options={"build": {"build_base": os.path.join(BUILD, "setuptools")},
             "egg_info": {"egg_base": BUILD}},
)
