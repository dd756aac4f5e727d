# zibname scan: pages from a scanner through SANE, written with libtiff and
# libpng. Only the tool links them; the library gains no dependency.
set(ZIBNAME_SCAN AUTO CACHE STRING "Build 'zibname scan' (SANE, libtiff, libpng): AUTO, ON or OFF")
set_property(CACHE ZIBNAME_SCAN PROPERTY STRINGS AUTO ON OFF)
set(ZIBNAME_HAVE_SCAN OFF CACHE INTERNAL "zibname scan is built")
if(NOT ZIBNAME_SCAN STREQUAL "OFF")
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZIBNAME_SCAN_LIBS IMPORTED_TARGET GLOBAL sane-backends libtiff-4 libpng)
  endif()
  if(ZIBNAME_SCAN_LIBS_FOUND)
    target_sources(zibname_tool_parts PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/cmd_scan.cpp
      ${CMAKE_CURRENT_LIST_DIR}/sane_device.cpp
      ${CMAKE_CURRENT_LIST_DIR}/image_writer.cpp)
    target_compile_definitions(zibname_tool_parts PUBLIC ZIBNAME_TOOL_SCAN)
    target_link_libraries(zibname_tool_parts PRIVATE PkgConfig::ZIBNAME_SCAN_LIBS)
    set(ZIBNAME_HAVE_SCAN ON CACHE INTERNAL "zibname scan is built")
  elseif(ZIBNAME_SCAN STREQUAL "ON")
    message(FATAL_ERROR "ZIBNAME_SCAN=ON needs the pkg-config modules sane-backends, libtiff-4 and libpng")
  else()
    message(STATUS "zibname scan: not built (SANE, libtiff or libpng missing)")
  endif()
endif()
