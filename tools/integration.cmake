# Where the tool meets the system: the shell completions, the watch's user
# service and the man page that tells how to enable it.

# The completions are written by the tool itself, from its own option table.
# Relative places are under the prefix; a /usr install puts the zsh script
# where Debian's zsh looks for packages' completions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zibname_zsh_default ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(zibname_zsh_default ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(ZIBNAME_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  CACHE STRING "Where the bash completion is installed")
set(ZIBNAME_ZSH_COMPLETION_DIR ${zibname_zsh_default} CACHE STRING "Where the zsh completion is installed")
set(ZIBNAME_FISH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
  CACHE STRING "Where the fish completion is installed")
set(ZIBNAME_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING "Where the systemd user unit is installed")

set(zibname_completions)
foreach(shell_file bash:zibname zsh:_zibname fish:zibname.fish)
  string(REPLACE ":" ";" shell_file ${shell_file})
  list(GET shell_file 0 shell)
  list(GET shell_file 1 file)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/completions/${shell}/${file})
  # In the C locale, so the descriptions are the ones the sources hold.
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/completions/${shell}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ASAN_OPTIONS=detect_leaks=0
            sh -c "\"$0\" completion ${shell} >\"$1\"" $<TARGET_FILE:zibname_tool> ${output}
    DEPENDS zibname_tool
    COMMENT "zibname completion ${shell}"
    VERBATIM)
  string(TOUPPER ${shell} SHELL)
  install(FILES ${output} DESTINATION ${ZIBNAME_${SHELL}_COMPLETION_DIR})
  list(APPEND zibname_completions ${output})
endforeach()
add_custom_target(zibname_completions ALL DEPENDS ${zibname_completions})

# The unit and the man page name the installed tool and unit, so they are
# written at install time, for the prefix installed to (cmake --install
# --prefix included), straight to their place.
set(zibname_configure_at_install [=[
foreach(dir bin unit man)
  if(IS_ABSOLUTE "${zibname_${dir}}")
    set(zibname_full_${dir} "${zibname_${dir}}")
  else()
    set(zibname_full_${dir} "${CMAKE_INSTALL_PREFIX}/${zibname_${dir}}")
  endif()
endforeach()
set(ZIBNAME_TOOL "${zibname_full_bin}/zibname")
set(ZIBNAME_USER_UNIT "${zibname_full_unit}/zibname-watch@.service")
foreach(pair "${zibname_unit_in}|${zibname_full_unit}/zibname-watch@.service"
             "${zibname_man_in}|${zibname_full_man}/zibname.1")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  message(STATUS "Installing: $ENV{DESTDIR}${to}")
  configure_file("${from}" "$ENV{DESTDIR}${to}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${to}")
endforeach()
]=])
install(CODE "
set(zibname_bin \"${CMAKE_INSTALL_BINDIR}\")
set(zibname_unit \"${ZIBNAME_SYSTEMD_USER_UNIT_DIR}\")
set(zibname_man \"${CMAKE_INSTALL_MANDIR}/man1\")
set(zibname_unit_in \"${CMAKE_CURRENT_LIST_DIR}/zibname-watch@.service.in\")
set(zibname_man_in \"${CMAKE_CURRENT_LIST_DIR}/zibname.1\")
${zibname_configure_at_install}")
