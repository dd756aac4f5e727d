# The version lives in one place, the public header, where a host's compiler
# sees it too; the project takes it from there. The text must spell the three
# numbers, which the header cannot check by itself.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/zibname/zibname.h _zibname_version_lines
  REGEX "^#define ZIBNAME_VERSION(_MAJOR|_MINOR|_PATCH)? ")
foreach(_part MAJOR MINOR PATCH)
  if(NOT _zibname_version_lines MATCHES "ZIBNAME_VERSION_${_part} ([0-9]+)")
    message(FATAL_ERROR "zibname.h has no ZIBNAME_VERSION_${_part}")
  endif()
  set(ZIBNAME_VERSION_${_part} ${CMAKE_MATCH_1})
endforeach()
set(ZIBNAME_VERSION ${ZIBNAME_VERSION_MAJOR}.${ZIBNAME_VERSION_MINOR}.${ZIBNAME_VERSION_PATCH})
if(NOT _zibname_version_lines MATCHES "ZIBNAME_VERSION \"${ZIBNAME_VERSION}\"")
  message(FATAL_ERROR "zibname.h: ZIBNAME_VERSION does not spell ${ZIBNAME_VERSION}")
endif()
