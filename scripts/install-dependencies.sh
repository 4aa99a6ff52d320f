#!/usr/bin/env bash
# Installs the Debian packages that building qiro and running its test suite need, those that
# are missing, through sudo when not run as root. Prints what it installs, or that nothing is
# missing. This is the one list of the project's packages: the continuous integration
# (.ci/run) installs through it too.
#
# Usage: scripts/install-dependencies.sh [--fuzz] [--bench] [--print] [--list]
#   --fuzz   also what the fuzz targets need (clang, its libFuzzer, sanitizers and OpenMP)
#   --bench  also what the benchmarks need (Google Benchmark, threaded OpenBLAS, SciPy, MUMPS)
#   --print  print the missing packages, one a line, and install nothing
#   --list   print every package of the chosen set, installed or not, one a line
set -euo pipefail

# The build and the test suite. cmake, make and g++ build everything; libgtest-dev is the test
# framework; libsuitesparse-dev brings KLU and UMFPACK, the sparse solvers of --sparse,
# libmetis-dev the nested dissection that orders UMFPACK's columns and libopenblas-serial-dev
# the BLAS of UMFPACK's dense fronts, linked from its archive; pkg-config, libginac-dev and
# libmuparser-dev build qiro-expr (the algebra and the evaluation of problem files);
# libcairo2-dev lets qiro-plot draw PNG and PDF, and poppler-utils (pdftoppm, pdftotext) reads
# the PDF back in its tests; pybind11-dev, python3-dev, python3-numpy and
# python3-pytest build and test the Python module; dpkg-dev and file make the Debian package
# that the suite checks; shellcheck checks the shell scripts.
build_packages=(cmake make g++ libgtest-dev libsuitesparse-dev libmetis-dev
                libopenblas-serial-dev pkg-config libginac-dev libmuparser-dev libcairo2-dev
                poppler-utils pybind11-dev python3-dev python3-numpy python3-pytest dpkg-dev file
                shellcheck)
# The fuzz targets (the fuzz preset): clang with its libFuzzer and sanitizer runtime and its
# OpenMP.
fuzz_packages=(clang libclang-rt-14-dev libomp-14-dev)
# The benchmarks (the bench preset and scripts/bench*.sh): Google Benchmark, the threaded
# OpenBLAS that LINSOL is measured against, SciPy, which benchmark scripts compare with, and
# MUMPS's sequential build, which the sparse solve is compared with.
bench_packages=(libbenchmark-dev libopenblas-pthread-dev python3-scipy libmumps-seq-dev)

# Prints the usage above and exits with status $1.
usage() {
  sed -n '7,11s/^# \{0,1\}//p' "$0"
  exit "$1"
}

packages=("${build_packages[@]}")
action=install
for argument in "$@"; do
  case $argument in
    --fuzz) packages+=("${fuzz_packages[@]}") ;;
    --bench) packages+=("${bench_packages[@]}") ;;
    --print) action=print ;;
    --list) action=list ;;
    -h | --help) usage 0 ;;
    *) usage 2 >&2 ;;
  esac
done

if [[ $action == list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
  is_installed "$package" || missing+=("$package")
done

if [[ $action == print ]]; then
  if ((${#missing[@]})); then
    printf '%s\n' "${missing[@]}"
  fi
  exit 0
fi

if ((${#missing[@]} == 0)); then
  echo "All ${#packages[@]} packages that qiro needs are installed; nothing to do."
  exit 0
fi

if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Installing needs root, and sudo is not installed. As root, run:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "${missing[@]}"
