# What is installed and how it is packaged, by CPack:
#   cmake --install build --prefix P        the converter, its messages'
#                                           catalogue, man page, changelog
#                                           and copyright
#   cmake --build build --target package    kestrova_VERSION_ARCH.deb
#   cmake --build build-win32 --target package
#                                           kestrova-VERSION-win32.zip
# The version is the project's. The Windows package is for people who
# unpack it and double-click: its texts have CR LF line ends, and its
# Japanese read-me is in Shift_JIS.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME kestrova)
# What kestrova --help says it does; the man page's NAME line says it too.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert plain-text files (Shift_JIS or UTF-8) into HTML pages")
set(CPACK_STRIP_FILES ON)
set(packaging ${PROJECT_BINARY_DIR}/packaging)

if(WIN32)
  # kestrova_windows_text(SOURCE NAME): the text file SOURCE (UTF-8, with
  # @PROJECT_VERSION@ filled in) with CR LF line ends, as NAME in the package.
  function(kestrova_windows_text source name)
    configure_file(${source} ${packaging}/${name} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${packaging}/${name} DESTINATION .)
  endfunction()

  install(TARGETS kestrova-gui kestrova RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.txt DESTINATION .)
  kestrova_windows_text(${PROJECT_SOURCE_DIR}/packaging/readme-en.txt.in readme-en.txt)
  kestrova_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

  configure_file(${PROJECT_SOURCE_DIR}/packaging/readme-ja.txt.in
                 ${packaging}/readme-utf8.txt @ONLY NEWLINE_STYLE CRLF)
  find_program(KESTROVA_ICONV iconv REQUIRED)
  execute_process(COMMAND ${KESTROVA_ICONV} -f UTF-8 -t CP932
                  INPUT_FILE ${packaging}/readme-utf8.txt
                  OUTPUT_FILE ${packaging}/readme.txt
                  RESULT_VARIABLE iconv_result)
  if(NOT iconv_result EQUAL 0)
    message(FATAL_ERROR "packaging/readme-ja.txt.in has a character that Shift_JIS lacks")
  endif()
  install(FILES ${packaging}/readme.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kestrova-${PROJECT_VERSION}-win32)
else()
  set(KESTROVA_DEB_MAINTAINER "Kestrova developers <kestrova@example.invalid>"
      CACHE STRING "The Debian package's maintainer: NAME <ADDRESS>")

  install(TARGETS kestrova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Its Japanese messages, where it looks for them (messages/); on Windows
  # they are built into kestrova.exe.
  install(FILES ${KESTROVA_JA_MO} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/ja/LC_MESSAGES)
  # strip leaves the compilers' .comment section (which compiler built each
  # object); where the install strips (the package, cmake --install --strip)
  # the binary goes without it too, as Debian's own binaries do.
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "No objcopy found: it takes .comment out of the packaged binary")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrova\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")

  # kestrova_gzipped_text(SOURCE NAME DESTINATION): the text file SOURCE,
  # with @VARIABLES@ filled in, installed as NAME.gz in DESTINATION.
  # Compressed as Debian compresses, with gzip -9n: no file name or time in
  # the header, so the same text always gives the same bytes.
  find_program(KESTROVA_GZIP gzip REQUIRED)
  function(kestrova_gzipped_text source name destination)
    configure_file(${source} ${packaging}/${name} @ONLY)
    execute_process(COMMAND ${KESTROVA_GZIP} -9n -c
                    INPUT_FILE ${packaging}/${name} OUTPUT_FILE ${packaging}/${name}.gz
                    COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${packaging}/${name}.gz DESTINATION ${destination})
  endfunction()

  kestrova_gzipped_text(${PROJECT_SOURCE_DIR}/docs/kestrova.1.in kestrova.1
                        ${CMAKE_INSTALL_MANDIR}/man1)
  # The package's history. Its version has no Debian revision (Kestrova is
  # packaged by its own developers), so Debian counts it a native package,
  # whose changelog is changelog.gz. Each version needs its entry.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^kestrova \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in has no entry for ${PROJECT_VERSION} at its top")
  endif()
  kestrova_gzipped_text(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog
                        ${CMAKE_INSTALL_DOCDIR})

  # Debian's copyright file: the license, each line indented, an empty line
  # as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "\n$" "" license "${license}")
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license " ${license}")
  file(WRITE ${packaging}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kestrova

Files: *
Copyright: 2026 the Kestrova developers
License: MIT
${license}
")
  install(FILES ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTROVA_DEB_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  # The first line of the description is the summary above.
  set(CPACK_PACKAGE_DESCRIPTION
"Each text file becomes a page of the same name with the extension .html:
the text in a preformatted block, special characters escaped, and each
web address a link. Japanese text in Shift_JIS or UTF-8 passes through
unchanged.")
  # The libraries it needs, read from the binary by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
