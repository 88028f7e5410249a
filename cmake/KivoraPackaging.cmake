# The license and changelog every install carries, and the Debian package:
# `cpack -G DEB` in the build folder writes kivora_<version>_<arch>.deb,
# which installs under /usr with the same lib/kivora layout as
# `cmake --install`. Its Depends come from the binaries (dpkg-shlibdeps).

set(KIVORA_MAINTAINER "Kivora developers <kivora@users.noreply.github.com>")
set(KIVORA_HOMEPAGE "https://github.com/kivora/kivora")

# Debian's machine-readable copyright file, its license text taken from
# LICENSE so that the two cannot disagree.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(FIND "${_license}" "Permission is hereby granted" _grant)
if(_grant LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the MIT grant that the copyright file quotes")
endif()
string(SUBSTRING "${_license}" ${_grant} -1 _grant_text)
string(STRIP "${_grant_text}" _grant_text)
string(REGEX REPLACE "\n\n" "\n.\n" _grant_text "${_grant_text}")
string(REGEX REPLACE "\n" "\n " _grant_text "${_grant_text}")
set(kivora_copyright ${PROJECT_BINARY_DIR}/generated/copyright)
file(CONFIGURE OUTPUT ${kivora_copyright} CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kivora
Upstream-Contact: ${KIVORA_MAINTAINER}
Source: ${KIVORA_HOMEPAGE}

Files: *
Copyright: 2026 Kivora developers
License: Expat
Comment: Expat is Debian's name for the MIT license of the source's LICENSE
 file, whose text follows.

License: Expat
 ${_grant_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${kivora_copyright} DESTINATION share/doc/kivora)
foreach(entry IN ITEMS libkivora1:library libkivora-export1:export libkivora-dev:development python3-kivora:python)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 package)
  list(GET entry 1 component)
  install(FILES ${kivora_copyright} DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

set(kivora_changelog ${PROJECT_BINARY_DIR}/generated/changelog.gz)
add_custom_command(
  OUTPUT ${kivora_changelog}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/resources/changelog ${kivora_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kivora-changelog ALL DEPENDS ${kivora_changelog})
install(FILES ${kivora_changelog} DESTINATION share/doc/kivora)
install(FILES ${kivora_changelog} DESTINATION share/doc/libkivora1 COMPONENT library)
install(FILES ${kivora_changelog} DESTINATION share/doc/libkivora-export1 COMPONENT export)
install(FILES ${kivora_changelog} DESTINATION share/doc/libkivora-dev COMPONENT development)
install(FILES ${kivora_changelog} DESTINATION share/doc/python3-kivora COMPONENT python)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivora)
set(CPACK_PACKAGE_VENDOR "Kivora developers")
set(CPACK_PACKAGE_CONTACT "${KIVORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-second retro sound effect maker")
set(CPACK_PACKAGE_DESCRIPTION
"Kivora makes one-second 8-bit sound effects in one small window: a waveform,
an envelope, a pitch mode, five switches and two sliders, or one of nineteen
one-click templates. Every slider move plays a fresh sound at once, and SAVE
writes it as a WAV file. The window's text is Japanese.

kivora-render renders the same sounds from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian wants 0755 directories whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIVORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KIVORA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The packages, as Debian splits a program with its libraries: the programs
# (kivora), one per shared library (libkivora1, and libkivora-export1 with
# libsoxr and libsndfile), what a game builds with (libkivora-dev:
# headers, static library, pkg-config and CMake files) and the Python module
# (python3-kivora, ctypes over libkivora1: architecture-independent).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified library export development python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kivora)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, libkivora1 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "libkivora-export1 (>= ${PROJECT_VERSION}), python3-numpy")
set(CPACK_DEBIAN_EXPORT_PACKAGE_NAME libkivora-export1)
set(CPACK_DEBIAN_EXPORT_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_EXPORT_PACKAGE_MULTIARCH same)
# dpkg-shlibdeps finds libkivora.so.1 in the build, and knows no package for
# it: the dependency on libkivora1 is written here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_EXPORT_PACKAGE_DEPENDS "libkivora1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME kivora)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libkivora1)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkivora-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The window's Japanese text needs a Japanese font, and Qt's own dialogs
# speak Japanese only with Qt's translations.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libkivora1 (= ${PROJECT_VERSION}), libkivora-export1 (= ${PROJECT_VERSION}), libutf8proc-dev")
# Each package's description begins with its own synopsis; CPack would
# put the one summary before all three.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "one-second retro sound effects for games (shared library)
libkivora renders Kivora's sound effects inside a game, at run time, to the
same bytes as the Kivora window and kivora-render: recipe lines in, WAV
files, sound buffers or float samples out, through a small C API.
.
This package holds the shared library.")
set(CPACK_DEBIAN_EXPORT_DESCRIPTION "one-second retro sound effects for games (export library)
libkivora renders Kivora's sound effects inside a game, at run time, to the
same bytes as the Kivora window and kivora-render: recipe lines in, WAV
files, sound buffers or float samples out, through a small C API.
.
This package holds libkivora-export, which adds what kivora-render's
export options do: other rates and widths through libsoxr, containers
through libsndfile, and float samples at any rate.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "one-second retro sound effects for games (development files)
libkivora renders Kivora's sound effects inside a game, at run time, to the
same bytes as the Kivora window and kivora-render: recipe lines in, WAV
files, sound buffers or float samples out, through a small C API.
.
This package holds the C and C++ headers, the static library and the
pkg-config and CMake files.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "one-second retro sound effects for games (Python 3 module)
libkivora renders Kivora's sound effects inside a game, at run time, to the
same bytes as the Kivora window and kivora-render: recipe lines in, WAV
files, sound buffers or float samples out, through a small C API.
.
This package holds the Python 3 module kivora, a ctypes layer over
libkivora for pygame games and asset scripts.")
# The shlibs file; dpkg runs ldconfig through the trigger, so the library
# packages need no maintainer scripts (see the post-build step below).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The symbols files: every function each header declares, since this
# version.
foreach(entry IN ITEMS kivora:libkivora1:library kivora_export:libkivora-export1:export)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 header)
  list(GET entry 1 package)
  list(GET entry 2 component)
  string(REPLACE "_" "-" soname ${header})
  file(READ ${PROJECT_SOURCE_DIR}/include/kivora/${header}.h _api)
  string(REGEX MATCHALL "KIVORA_API[^;(]* \\**(kivora_[a-z_]+)\\(" _declarations "${_api}")
  set(_symbols "lib${soname}.so.${PROJECT_VERSION_MAJOR} ${package} #MINVER#\n* Build-Depends-Package: libkivora-dev\n")
  foreach(_declaration IN LISTS _declarations)
    string(REGEX REPLACE ".*(kivora_[a-z_]+)\\($" "\\1" _name "${_declaration}")
    string(APPEND _symbols " ${_name}@Base ${PROJECT_VERSION}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/generated/deb/${package}/symbols "${_symbols}")
  file(WRITE ${PROJECT_BINARY_DIR}/generated/deb/${package}/triggers "activate-noawait ldconfig\n")
  string(TOUPPER ${component} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/generated/deb/${package}/triggers ${PROJECT_BINARY_DIR}/generated/deb/${package}/symbols)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/kivora/${header}.h)
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/KivoraDebLdconfig.cmake)
include(CPack)
