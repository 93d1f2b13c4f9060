# Run by `cmake --install` (make install, make package): installs the files
# that name where things are (the sample door entries, the bridge's unit,
# the README, the manual page) with the paths of this installation. In the
# source tree they name the defaults: the program /usr/local/bin/gabline,
# the shared files /usr/local/share/gabline and the door directory
# /srv/gabline. Here the prefix is the one the installation uses (make
# install PREFIX=..., /usr for the Debian package) and the door directory
# the DOORDIR of the environment (make install DOORDIR=...), else the one
# the build was configured with.
#
# Set before it runs: GABLINE_SOURCE_DIR, GABLINE_BINARY_DIR,
# GABLINE_DOORDIR_DEFAULT, GABLINE_BINDIR, GABLINE_DATADIR, GABLINE_DOCDIR,
# GABLINE_MANDIR (the last four relative to the prefix).

set(doordir "${GABLINE_DOORDIR_DEFAULT}")
if(DEFINED ENV{DOORDIR} AND NOT "$ENV{DOORDIR}" STREQUAL "")
  set(doordir "$ENV{DOORDIR}")
endif()
set(prefix "${CMAKE_INSTALL_PREFIX}")
message(STATUS "Installed files name the program ${prefix}/${GABLINE_BINDIR}/gabline "
               "and the door directory ${doordir}")

# The defaults as the source tree writes them, and what each becomes. Each
# is replaced through a mark first, so that one replacement's result is
# never taken for another default.
set(defaults "/usr/local/bin/gabline" "/usr/local/share/doc/gabline" "/usr/local/share/man"
             "/usr/local/share/gabline" "/srv/gabline")
set(installed "${prefix}/${GABLINE_BINDIR}/gabline" "${prefix}/${GABLINE_DOCDIR}"
              "${prefix}/${GABLINE_MANDIR}" "${prefix}/${GABLINE_DATADIR}/gabline" "${doordir}")

function(gabline_install_text source destination)
  file(READ "${source}" text)
  set(index 0)
  foreach(from IN LISTS defaults)
    string(REPLACE "${from}" "@GABLINE_PATH_${index}@" text "${text}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(index 0)
  foreach(to IN LISTS installed)
    string(REPLACE "@GABLINE_PATH_${index}@" "${to}" text "${text}")
    math(EXPR index "${index} + 1")
  endforeach()
  get_filename_component(name "${source}" NAME)
  string(MD5 staging_key "${prefix}|${doordir}|${source}")
  set(staged "${GABLINE_BINARY_DIR}/install-staging/${staging_key}/${name}")
  file(WRITE "${staged}" "${text}")
  # The installed copy keeps the source's one distinction: the examples'
  # scripts run.
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND test -x "${source}" RESULT_VARIABLE not_executable)
  if(not_executable EQUAL 0)
    list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(INSTALL DESTINATION "${prefix}/${destination}" TYPE FILE FILE_PERMISSIONS ${mode}
       FILES "${staged}")
  # So that install_manifest.txt (make uninstall's list) names it too.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE examples RELATIVE "${GABLINE_SOURCE_DIR}/examples"
     "${GABLINE_SOURCE_DIR}/examples/*")
foreach(example IN LISTS examples)
  get_filename_component(folder "${example}" DIRECTORY)
  gabline_install_text("${GABLINE_SOURCE_DIR}/examples/${example}"
                       "${GABLINE_DATADIR}/gabline/examples/${folder}")
endforeach()
gabline_install_text("${GABLINE_SOURCE_DIR}/packaging/gabline-bridge.service"
                     "${GABLINE_DATADIR}/gabline/bridge")
gabline_install_text("${GABLINE_SOURCE_DIR}/README.md" "${GABLINE_DOCDIR}")
gabline_install_text("${GABLINE_BINARY_DIR}/gabline.1" "${GABLINE_MANDIR}/man1")
