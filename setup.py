"""Builds the extension module vintrel.vintrel_core from the library's sources (without the
programs' frame and csv2stem's CSV reader), with the flags of the CMake build: C++20, no
contraction of floating-point expressions, assertions kept. The version is the CMake
project's."""

import glob
import os
import re

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
# Sources outside the module: the mains, the programs' frame, and the program side of csv2stem.
NOT_IN_MODULE = {"mainaux.cpp", "csv2stem.cpp"}


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(vintrel VERSION ([0-9.]+)", f.read()).group(1)


def library_sources():
    return [s for s in sorted(glob.glob("code/*.cpp"))
            if not s.endswith("-main.cpp") and os.path.basename(s) not in NOT_IN_MODULE]


VERSION = project_version()
# The build's own files stay in one directory beside the CMake build's.
os.makedirs("build/setuptools", exist_ok=True)
ParallelCompile("VINTREL_BUILD_JOBS", default=4).install()

core = Pybind11Extension(
    "vintrel.vintrel_core",
    ["python/vintrel_core.cpp", "python/vintrel_names.cpp", "python/vintrel_report.cpp",
     "python/vintrel_modes.cpp"] + library_sources(),
    cxx_std=20,
    define_macros=[("VINTREL_VERSION", f'"{VERSION}"')],
    # The interpreter's flags may hold -DNDEBUG and -g: the library's assertions are part of its
    # behaviour, and the module needs no debugging information.
    extra_compile_args=["-UNDEBUG", "-O2", "-g0", "-ffp-contract=off", "-fno-fast-math",
                        "-iquote", "code"],
    libraries=["m"],
)

setup(
    version=VERSION,
    packages=["vintrel"],
    package_dir={"vintrel": "python/vintrel"},
    ext_modules=[core],
    options={"build": {"build_base": "build/setuptools"},
             "egg_info": {"egg_base": "build/setuptools"}},
)
