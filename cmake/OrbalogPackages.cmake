# Debian packages of the build, one per install component:
#   cpack --config <build>/CPackConfig.cmake      (from the build folder)
# liborbalogcore1, liborbalogwidgets1, liborbalogforward1: the runtime
# libraries, each named after its soname; liborbalog-dev: headers, link names
# and the CMake package; orbalog-viewer: the viewer with its desktop entry,
# icons and file types; orbalog-designer-plugin: the palette for Qt Designer.
# Dependencies on the system's libraries are read from the binaries
# (dpkg-shlibdeps); those between these packages name the same version.
# The packages belong under /usr: configure with -DCMAKE_INSTALL_PREFIX=/usr,
# so the libraries go into the multiarch folder.
set(ORBALOG_PACKAGE_MAINTAINER "Orbalog developers <orbalog@example.org>"
  CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME orbalog)
set(CPACK_PACKAGE_VENDOR "the Orbalog authors")
set(CPACK_PACKAGE_CONTACT "${ORBALOG_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORBALOG_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages' own libraries are found in the build tree; the packages that
# carry them are named through the components' dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The runtime libraries bring the dynamic linker's cache up to date through
# dpkg's ldconfig trigger, as Debian asks; their postinst and postrm stand in
# for the ones CPack would write, which call ldconfig themselves.
set(ORBALOG_LIBRARY_CONTROL
  ${PROJECT_SOURCE_DIR}/cmake/packages/triggers
  ${PROJECT_SOURCE_DIR}/cmake/packages/postinst
  ${PROJECT_SOURCE_DIR}/cmake/packages/postrm)

set(ORBALOG_PACKAGES)
# orbalog_package(<component> <package name> <section> <summary> <description>
#                 [LIBRARY] [DEPENDS components...])
# LIBRARY: a runtime library package (the ldconfig trigger, and the lintian
# overrides that go with it).
function(orbalog_package component name section summary description)
  cmake_parse_arguments(ARG "LIBRARY" "" "DEPENDS" ${ARGN})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${ARG_DEPENDS} PARENT_SCOPE)
  set(ORBALOG_PACKAGES ${ORBALOG_PACKAGES} ${component} PARENT_SCOPE)
  # Every Debian package carries its copyright and changelog.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/packages/copyright ${PROJECT_BINARY_DIR}/packages/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
  if(ARG_LIBRARY)
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${ORBALOG_LIBRARY_CONTROL} PARENT_SCOPE)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/packages/library.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${name} COMPONENT ${component})
  endif()
endfunction()

# The changelog of a package built from the sources at hand, compressed as
# Debian wants it (gzip -9n: no name, no time inside, so the same bytes
# every time).
string(TIMESTAMP ORBALOG_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${PROJECT_BINARY_DIR}/packages/changelog
  "orbalog (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Built from the project's sources with CPack.\n\n"
  " -- ${ORBALOG_PACKAGE_MAINTAINER}  ${ORBALOG_PACKAGE_DATE}\n")
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packages/changelog RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${PROJECT_BINARY_DIR}/packages/changelog")
endif()

set(library_note "Orbalog gives a Qt 6 application file tracers that write numbered,\nlevel-filtered records and memory dumps into a log and an error file.")
orbalog_package(Core liborbalogcore1 libs "Orbalog tracing library: file tracer (Qt Core)"
  "${library_note}\nThis package holds Orbalog::Core, the file tracer TTracing, which\nneeds Qt Core alone."
  LIBRARY)
orbalog_package(Widgets liborbalogwidgets1 libs "Orbalog tracing library: watch tracer, tracing window, viewer"
  "${library_note}\nThis package holds Orbalog::Widgets: the watch tracer, the tracing\nwindow, the trace file viewer and the widgets of the designer palette."
  LIBRARY DEPENDS Core)
if(ORBALOG_BUILD_FORWARD)
  orbalog_package(Forward liborbalogforward1 libs "Orbalog tracing library: syslog forwarder"
    "${library_note}\nThis package holds Orbalog::Forward, which ships a tracer's records to\na syslog collector over TCP, TLS, RELP, UDP or the local socket."
    LIBRARY DEPENDS Core)
  set(forward Forward)
endif()
orbalog_package(Development liborbalog-dev libdevel "Orbalog tracing library: development files"
  "${library_note}\nThis package holds the headers, the link names and the CMake package:\nfind_package(Orbalog) and Orbalog::Orbalog."
  DEPENDS Core Widgets ${forward})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${ORBALOG_QT_MINIMUM})")
orbalog_package(Viewer orbalog-viewer devel "Viewer for Orbalog trace logs and error files"
  "orbalog-viewer opens the logs and error files Orbalog's tracers write:\nit follows a growing log, searches, lists matching lines, goes from an\nerror to its log record, copies and prints."
  DEPENDS Widgets)
if(TARGET OrbalogDesignerPlugin)
  orbalog_package(Designer orbalog-designer-plugin devel "Qt Designer palette page for Orbalog's components"
    "The palette page QEL puts Orbalog's four components (TTracing,\nTWatchTracing, TOrbalog and TFileViewer) in Qt Designer's widget box."
    DEPENDS Widgets)
  set(CPACK_DEBIAN_DESIGNER_PACKAGE_RECOMMENDS designer-qt6)
endif()
set(CPACK_COMPONENTS_ALL ${ORBALOG_PACKAGES})

include(CPack)
