# Finds SuiteSparse's UMFPACK and defines the imported target SuiteSparse::UMFPACK. UMFPACK and
# CHOLMOD (whose analysis gives UMFPACK its METIS order) are linked from their archives, with
# the BLAS of OpenBLAS's serial build (Debian: libsuitesparse-dev, libopenblas-serial-dev), so
# that the BLAS starts no threads: the shared libraries of UMFPACK and CHOLMOD would load the
# system's libblas.so.3, and a threaded OpenBLAS, loaded or linked, starts a thread for every
# processor before main, beside the team that the solver sizes itself
# (base/process_limits.hpp). The multifrontal solve gains nothing from BLAS threads: its
# updates add blocks of 32 columns into fronts of a few hundred. AMD, CAMD, COLAMD, CCOLAMD and
# SuiteSparse's configuration, which use no BLAS, are linked from their archives too where they
# are installed (no shared library to load at every start). METIS, which Debian ships shared
# only, and the serial OpenBLAS are loaded by the program when a multifrontal solve first needs
# them (below); where their files are not known, the program links METIS's shared library and
# OpenBLAS's archive.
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

# The file that the dynamic loader finds the shared library LIBRARY by: the name it was built
# with (its SONAME) in LIBRARY's directory, or on the loader's own search path (ON_PATH).
# Empty when it cannot be read.
function(qiro_loaded_file variable library)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ON_PATH" "" "")
  set(${variable} "" PARENT_SCOPE)
  if(NOT library OR NOT CMAKE_OBJDUMP)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME +([^ \n]+)")
    return()
  endif()
  set(soname ${CMAKE_MATCH_1})
  get_filename_component(directory ${library} DIRECTORY)
  if(NOT EXISTS ${directory}/${soname})
    return()
  endif()
  if(arg_ON_PATH)
    set(${variable} ${soname} PARENT_SCOPE)
  else()
    set(${variable} ${directory}/${soname} PARENT_SCOPE)
  endif()
endfunction()

# The programs load METIS and the serial OpenBLAS when a multifrontal solve first needs them
# (solver/local_rules/multifrontal_libraries.hpp), where the files of their shared libraries
# are known: METIS by its SONAME, on the loader's search path; OpenBLAS by its path, since the
# directory of the serial build is not on it (and libblas.so.3 may be another build). Where
# they are not known, the programs link both. An installed package keeps the choice that its
# solver library was built with.
if(NOT DEFINED QIRO_LIBRARIES_ON_DEMAND)
  qiro_loaded_file(QIRO_METIS_FILE "${QIRO_METIS_LIBRARY}" ON_PATH)
  qiro_loaded_file(QIRO_BLAS_FILE "${QIRO_OPENBLAS_SHARED}")
  if(QIRO_METIS_FILE AND QIRO_BLAS_FILE)
    set(QIRO_LIBRARIES_ON_DEMAND ON)
    # The two files as the loader finds them on this system.
    get_filename_component(metis_directory "${QIRO_METIS_LIBRARY}" DIRECTORY)
    set(QIRO_FILES_ON_DEMAND "${metis_directory}/${QIRO_METIS_FILE}" "${QIRO_BLAS_FILE}")
  else()
    set(QIRO_LIBRARIES_ON_DEMAND OFF)
  endif()
endif()

if(NOT TARGET SuiteSparse::UMFPACK)
  add_library(SuiteSparse::UMFPACK INTERFACE IMPORTED)
  target_include_directories(SuiteSparse::UMFPACK INTERFACE ${QIRO_UMFPACK_INCLUDE_DIR})
  # A shared module (the Python module, whose target sets QIRO_SHARED_LIBRARIES) cannot hold
  # the archives, which are not position-independent: it links the shared UMFPACK and CHOLMOD,
  # with the shared library of the same serial OpenBLAS ahead of them, so that their BLAS calls
  # go to it rather than to the system's libblas.so.3 (needed by the module whether or not its
  # own code calls it), and METIS.
  set(shared "-Wl$<COMMA>--push-state$<COMMA>--no-as-needed" ${QIRO_OPENBLAS_SHARED}
             "-Wl$<COMMA>--pop-state" ${QIRO_UMFPACK_SHARED} ${QIRO_CHOLMOD_SHARED})
  set(shared_module "$<BOOL:$<TARGET_PROPERTY:QIRO_SHARED_LIBRARIES>>")
  if(QIRO_LIBRARIES_ON_DEMAND)
    set(archives ${QIRO_UMFPACK_ARCHIVE} ${QIRO_CHOLMOD_ARCHIVE})
    set(metis "$<${shared_module}:${QIRO_METIS_LIBRARY}>" ${CMAKE_DL_LIBS})
  else()
    set(archives ${QIRO_UMFPACK_ARCHIVE} ${QIRO_CHOLMOD_ARCHIVE} ${QIRO_OPENBLAS_ARCHIVE})
    set(metis ${QIRO_METIS_LIBRARY})
  endif()
  target_link_libraries(SuiteSparse::UMFPACK INTERFACE
                        "$<IF:${shared_module},${shared},${archives}>"
                        ${umfpack_ordering_libraries} ${metis}
                        Threads::Threads m)
endif()
