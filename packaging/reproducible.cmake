# Run by CPack on the files it has installed for a package, before it
# packs them (CPACK_PRE_BUILD_SCRIPTS): every file and folder gets the
# time of the source, SOURCE_DATE_EPOCH (scripts/package sets it to the
# last commit's), so that the same source packs to the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set: scripts/package sets it to the last commit's time")
endif()
execute_process(
  COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  COMMAND_ERROR_IS_FATAL ANY)
