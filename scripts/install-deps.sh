#!/usr/bin/env bash
# Installs what building, testing and running Ostrel need and a fresh machine
# may lack (Debian packages). As root it installs them with apt-get; otherwise
# it names the packages to install and fails.
set -euo pipefail

packages=(
  cmake g++ make binutils clang libclang-rt-14-dev   # build: gcc and clang
  googletest libgtest-dev libgmock-dev pkgconf        # tests (pkgconf: the installed tree through pkg-config)
  libbenchmark-dev valgrind                           # benchmarks
  python3                                             # generator scripts, Python binding
  libcli11-dev python3-matplotlib                     # options of ostrel-sim and ostrel-replay; plots (for /usr/bin/python3)
  libtomlplusplus-dev                                 # parameter files (TOML), header only
  libfftw3-dev pkg-config                             # turbulent wind of ostrel-sim (inverse FFT)
  libgfortran5 liblapack3 libblas3                    # the OpenFAST stage's simulator (scripts/test-openfast.sh)
  python3-pip python3-setuptools python3-wheel gfortran  # pip install of the Python package; the Fortran example host
  python3-distributed python3-dask python3-numpy      # ostrel-campaign's engine (for /usr/bin/python3)
)

exec "$(dirname "$0")/install-packages.sh" "Ostrel" "${packages[@]}"
