# What `cmake --install` puts where, and the packages CPack makes of it:
# a .tar.gz and a Debian package on Linux, a .zip on Windows. The stand-in
# converter is never installed.
include(GNUInstallDirs)

if(WIN32)
  # The zip holds one folder named after the release: the program, the
  # README, the licence and the manual page rendered as HTML for reading on
  # Windows, from the same source as the Linux manual page, with a style
  # sheet of ours for a browser. The name brannoway.html is the one the
  # program's --help gives. Its text files have CR LF line ends.
  find_program(MANDOC mandoc REQUIRED)
  set(rendered ${CMAKE_CURRENT_BINARY_DIR}/rendered)
  set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
  add_custom_command(
    OUTPUT ${rendered}/brannoway.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rendered}
    COMMAND ${MANDOC} -Thtml -Wstop,error ${CMAKE_CURRENT_BINARY_DIR}/generated/brannoway.1 > ${rendered}/mandoc.html
    COMMAND ${CMAKE_COMMAND} -DIN=${rendered}/mandoc.html -DCSS=${windows_packaging}/manual.css
            -DOUT=${rendered}/brannoway.html -P ${windows_packaging}/render_manual.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/generated/brannoway.1 ${windows_packaging}/manual.css
            ${windows_packaging}/render_manual.cmake
    VERBATIM)
  foreach(text README.md LICENSE)
    add_custom_command(
      OUTPUT ${rendered}/${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${rendered}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${text} -DOUT=${rendered}/${text}
              -P ${windows_packaging}/crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${text} ${windows_packaging}/crlf.cmake
      VERBATIM)
  endforeach()
  add_custom_target(rendered_manual ALL DEPENDS ${rendered}/brannoway.html ${rendered}/README.md ${rendered}/LICENSE)
  install(TARGETS brannoway RUNTIME DESTINATION .)
  install(FILES ${rendered}/README.md ${rendered}/LICENSE ${rendered}/brannoway.html DESTINATION .)
else()
  install(TARGETS brannoway RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages and the Debian changelog go compressed, as Debian wants,
  # with the project's version filled in.
  find_program(GZIP gzip REQUIRED)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${compressed}/brannoway.1.gz ${compressed}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND ${GZIP} -9n -c ${generated}/brannoway.1 > ${compressed}/brannoway.1.gz
    COMMAND ${GZIP} -9n -c ${generated}/changelog > ${compressed}/changelog.Debian.gz
    DEPENDS ${generated}/brannoway.1 ${generated}/changelog
    VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS ${compressed}/brannoway.1.gz ${compressed}/changelog.Debian.gz)
  install(FILES ${compressed}/brannoway.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian's changelog is for the Debian package alone (package_files.cmake).
  install(FILES ${compressed}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian)
endif()

set(CPACK_PACKAGE_NAME brannoway)
set(CPACK_PACKAGE_VENDOR "Brannoway developers")
set(CPACK_PACKAGE_CONTACT "Brannoway developers <brannoway@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "export the nicknames defined in Vorthandel's INI files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
# Which installed files each package holds, chosen as CPack makes it.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/package_files.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  # Unpacks into brannoway-<version>-windows-x86_64/, not loose.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  # The changelog's top entry is this release's: the project's version and
  # the Debian release, filled in.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/generated/changelog @ONLY)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/brannoway)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the rest,
  # which CPack indents, an empty line standing between paragraphs.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "For each INI file of the game Vorthandel that it is told about, in the
list file filelist.txt or typed at the console, Brannoway writes a text
file holding the value of every nickname line, in file order, with CR LF
line ends. It is a console program with a short dialogue that can also be
scripted through standard input.

INI files in the game's binary form need the external converter bini on
the PATH; it is not part of this package.")
endif()
include(CPack)
