# qiro_archive_or_shared(VARIABLE NAME): finds the library NAME (libNAME.a and libNAME.so) and
# sets VARIABLE to what a target links of it: the archive, where it is installed, for the
# programs (no shared library for the loader to bind at every start, and only the parts called
# taken in); the shared library for a target that sets the property QIRO_SHARED_LIBRARIES (a
# shared module, which cannot hold archives that are not position-independent). Empty when
# neither is installed.
function(qiro_archive_or_shared variable name)
  find_library(QIRO_${name}_ARCHIVE lib${name}.a)
  find_library(QIRO_${name}_SHARED NAMES lib${name}.so ${name})
  set(shared "${QIRO_${name}_SHARED}")
  if(NOT shared)
    set(shared "${QIRO_${name}_ARCHIVE}")
  endif()
  if(QIRO_${name}_ARCHIVE)
    set(${variable}
        "$<IF:$<BOOL:$<TARGET_PROPERTY:QIRO_SHARED_LIBRARIES>>,${shared},${QIRO_${name}_ARCHIVE}>"
        PARENT_SCOPE)
  else()
    set(${variable} "${shared}" PARENT_SCOPE)
  endif()
endfunction()
