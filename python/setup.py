"""Builds tritree's Python module: CMake builds the library and the native
part (the _tritree target of the project's root CMakeLists.txt) in the
build's temporary folder, or in TRITREE_CMAKE_BUILD_DIR when set, and
setuptools packs it with the Python part."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (ROOT / "CMakeLists.txt").exists():
            raise RuntimeError(
                "the module builds from tritree's source tree: "
                "run pip install on the python/ folder of a checkout"
            )
        import pybind11

        build = pathlib.Path(
            os.environ.get("TRITREE_CMAKE_BUILD_DIR") or pathlib.Path(self.build_temp).resolve() / "cmake"
        )
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DTRITREE_PYTHON=ON",
            "-DTRITREE_TESTS=OFF",
            "-DTRITREE_BENCHMARKS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
            f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "_tritree", "-j", jobs],
            check=True,
        )
        built = next((build / "python").glob("_tritree*.so"))
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)


setup(
    ext_modules=[CMakeExtension("tritree._tritree")],
    cmdclass={"build_ext": CMakeBuild},
)
