# Run by CPack once the package's files are staged, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): folders 0755, the program 0755 and every other
# file 0644, whatever the builder's umask made of them, so that packages
# are the same bytes under any umask.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(APPEND entries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS ${runnable})
  elseif(entry MATCHES "/bin/[^/]+$" OR entry MATCHES "\\.exe$")
    file(CHMOD "${entry}" PERMISSIONS ${runnable})
  else()
    file(CHMOD "${entry}" PERMISSIONS ${readable})
  endif()
endforeach()
