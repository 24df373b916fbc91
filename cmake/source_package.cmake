# The source package that CPack makes beside the binary ones:
#   cpack --config build/package/CPackSourceConfig.cmake
# gives sucet-<version>.tar.gz: the files in the repository, without the
# build folders, version control or editors' leftovers, under one folder.
# (A release is made with git archive all the same; see doc/HACKING.md.)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME sucet-${SUCET_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "/\\\\.git/" "/\\\\.git$" "/build/" "/build-[^/]*/" "/\\\\.cache/" "~$" "\\\\.swp$"
    "/compile_commands\\\\.json$")
