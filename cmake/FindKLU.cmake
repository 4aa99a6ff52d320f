# Finds SuiteSparse's KLU and defines the imported target SuiteSparse::KLU: from the CMake
# package that SuiteSparse 7 installs, else from the header and the libraries of earlier
# releases (Debian 12 ships KLU 1.3 with SuiteSparse 5.12, without CMake files), their archives
# where they are installed: a program that links them loads no shared library of its own for
# each (the loader's work at every start), and takes in only the parts it calls.
find_package(KLU CONFIG QUIET)
if(NOT TARGET SuiteSparse::KLU)
  find_path(QIRO_KLU_INCLUDE_DIR klu.h PATH_SUFFIXES suitesparse)
  find_library(QIRO_KLU_LIBRARY NAMES libklu.a klu)
  find_library(QIRO_BTF_LIBRARY NAMES libbtf.a btf)
  find_library(QIRO_AMD_LIBRARY NAMES libamd.a amd)
  find_library(QIRO_COLAMD_LIBRARY NAMES libcolamd.a colamd)
  find_library(QIRO_SUITESPARSECONFIG_LIBRARY NAMES libsuitesparseconfig.a suitesparseconfig)
  foreach(found QIRO_KLU_INCLUDE_DIR QIRO_KLU_LIBRARY QIRO_BTF_LIBRARY QIRO_AMD_LIBRARY
          QIRO_COLAMD_LIBRARY QIRO_SUITESPARSECONFIG_LIBRARY)
    if(NOT ${found})
      message(FATAL_ERROR "SuiteSparse KLU not found (${found}): run "
              "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
              "libsuitesparse-dev")
    endif()
  endforeach()
  add_library(SuiteSparse::KLU INTERFACE IMPORTED)
  target_include_directories(SuiteSparse::KLU INTERFACE ${QIRO_KLU_INCLUDE_DIR})
  target_link_libraries(SuiteSparse::KLU INTERFACE ${QIRO_KLU_LIBRARY} ${QIRO_BTF_LIBRARY}
                        ${QIRO_AMD_LIBRARY} ${QIRO_COLAMD_LIBRARY}
                        ${QIRO_SUITESPARSECONFIG_LIBRARY})
endif()
