# Finds SuiteSparse's KLU and defines the imported target SuiteSparse::KLU: from the CMake
# package that SuiteSparse 7 installs, else from the header and the libraries of earlier
# releases (Debian 12 ships KLU 1.3 with SuiteSparse 5.12, without CMake files), their archives
# where they are installed (qiro_archive_or_shared.cmake).
find_package(KLU CONFIG QUIET)
if(NOT TARGET SuiteSparse::KLU)
  find_path(QIRO_KLU_INCLUDE_DIR klu.h PATH_SUFFIXES suitesparse)
  include("${CMAKE_CURRENT_LIST_DIR}/qiro_archive_or_shared.cmake")
  set(klu_libraries "")
  foreach(name klu btf amd colamd suitesparseconfig)
    qiro_archive_or_shared(library ${name})
    if(NOT library)
      message(FATAL_ERROR "SuiteSparse KLU not found (lib${name}): run "
              "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
              "libsuitesparse-dev")
    endif()
    list(APPEND klu_libraries "${library}")
  endforeach()
  if(NOT QIRO_KLU_INCLUDE_DIR)
    message(FATAL_ERROR "SuiteSparse KLU not found (klu.h): run "
            "scripts/install-dependencies.sh in qiro's sources, or apt-get install "
            "libsuitesparse-dev")
  endif()
  add_library(SuiteSparse::KLU INTERFACE IMPORTED)
  target_include_directories(SuiteSparse::KLU INTERFACE ${QIRO_KLU_INCLUDE_DIR})
  target_link_libraries(SuiteSparse::KLU INTERFACE ${klu_libraries})
endif()
