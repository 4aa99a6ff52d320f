# Finds SuiteSparse's UMFPACK and defines the imported target SuiteSparse::UMFPACK. UMFPACK and
# CHOLMOD (whose analysis gives UMFPACK its METIS order) are linked from their archives, with
# the BLAS from the archive of OpenBLAS's serial build (Debian: libsuitesparse-dev,
# libopenblas-serial-dev), so that the BLAS is part of the program and starts no threads: the
# shared libraries of UMFPACK and CHOLMOD would load the system's libblas.so.3, and a threaded
# OpenBLAS, loaded or linked, starts a thread for every processor before main, beside the team
# that the solver sizes itself (base/process_limits.hpp). The multifrontal solve gains nothing
# from BLAS threads: its updates add blocks of 32 columns into fronts of a few hundred. AMD,
# CAMD, COLAMD, CCOLAMD and SuiteSparse's configuration, which use no BLAS, are linked from
# their archives too where they are installed (no shared library to load at every start);
# METIS, which Debian ships shared only, stays shared.
find_path(QIRO_UMFPACK_INCLUDE_DIR umfpack.h PATH_SUFFIXES suitesparse)
find_library(QIRO_UMFPACK_ARCHIVE libumfpack.a)
find_library(QIRO_CHOLMOD_ARCHIVE libcholmod.a)
find_library(QIRO_OPENBLAS_ARCHIVE libopenblas.a
             PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial NO_DEFAULT_PATH)
find_library(QIRO_UMFPACK_SHARED NAMES libumfpack.so)
find_library(QIRO_CHOLMOD_SHARED NAMES libcholmod.so)
find_library(QIRO_OPENBLAS_SHARED NAMES libopenblas.so
             PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial NO_DEFAULT_PATH)
include("${CMAKE_CURRENT_LIST_DIR}/qiro_archive_or_shared.cmake")
set(umfpack_ordering_libraries "")
foreach(name camd ccolamd amd colamd suitesparseconfig)
  qiro_archive_or_shared(library ${name})
  if(NOT library)
    message(FATAL_ERROR "SuiteSparse UMFPACK not found (lib${name}): run "
            "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
            "libsuitesparse-dev libmetis-dev")
  endif()
  list(APPEND umfpack_ordering_libraries "${library}")
endforeach()
find_library(QIRO_METIS_LIBRARY metis)
find_package(Threads REQUIRED)
foreach(found QIRO_UMFPACK_INCLUDE_DIR QIRO_UMFPACK_ARCHIVE QIRO_CHOLMOD_ARCHIVE
        QIRO_METIS_LIBRARY)
  if(NOT ${found})
    message(FATAL_ERROR "SuiteSparse UMFPACK not found (${found}): run "
            "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
            "libsuitesparse-dev libmetis-dev")
  endif()
endforeach()
if(NOT QIRO_OPENBLAS_ARCHIVE)
  message(FATAL_ERROR "The archive of OpenBLAS's serial build not found: run "
          "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
          "libopenblas-serial-dev")
endif()
if(NOT TARGET SuiteSparse::UMFPACK)
  add_library(SuiteSparse::UMFPACK INTERFACE IMPORTED)
  target_include_directories(SuiteSparse::UMFPACK INTERFACE ${QIRO_UMFPACK_INCLUDE_DIR})
  # A shared module (the Python module, whose target sets QIRO_SHARED_LIBRARIES) cannot hold
  # the archives, which are not position-independent: it links the shared UMFPACK and CHOLMOD,
  # with the shared library of the same serial OpenBLAS ahead of them, so that their BLAS calls
  # go to it rather than to the system's libblas.so.3.
  set(archives ${QIRO_UMFPACK_ARCHIVE} ${QIRO_CHOLMOD_ARCHIVE} ${QIRO_OPENBLAS_ARCHIVE})
  set(shared ${QIRO_OPENBLAS_SHARED} ${QIRO_UMFPACK_SHARED} ${QIRO_CHOLMOD_SHARED})
  target_link_libraries(SuiteSparse::UMFPACK INTERFACE
                        "$<IF:$<BOOL:$<TARGET_PROPERTY:QIRO_SHARED_LIBRARIES>>,${shared},${archives}>"
                        ${umfpack_ordering_libraries} ${QIRO_METIS_LIBRARY} Threads::Threads m)
endif()
