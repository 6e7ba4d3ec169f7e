cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix, builds the consumer project
# against it with find_package(Orbalog) and runs its programs. Given PREFIX,
# uses what is there instead (the Debian packages unpacked, DebianPackages.cmake).
file(REMOVE_RECURSE ${WORK_DIR})
if(PREFIX)
  set(prefix ${PREFIX})
else()
  set(prefix ${WORK_DIR}/prefix)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(NOT PREFIX)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()

# orbalog-viewer comes with its desktop entry, its file types, its icon and
# its manual page.
foreach(file share/applications/orbalog-viewer.desktop share/mime/packages/orbalog-viewer.xml
    share/icons/hicolor/scalable/apps/orbalog-viewer.svg share/icons/hicolor/16x16/apps/orbalog-viewer.png
    share/icons/hicolor/48x48/apps/orbalog-viewer.png share/icons/hicolor/256x256/apps/orbalog-viewer.png
    share/man/man1/orbalog-viewer.1.gz)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Only the public face is installed.
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/*)
list(SORT installed)
string(REPLACE ";" "\n  " listing "${installed}")
message(STATUS "installed headers:\n  ${listing}")
if(listing MATCHES "private")
  message(FATAL_ERROR "a private folder was installed")
endif()
foreach(internal TLineIndex TFileReader TIniFile TTextFile FileNames TTracerVariation TTraceDisplay TDialogRunner
    TLineDecoder TTextViewState TTextSource TCellGrid)
  if("Orbalog/${internal}.h" IN_LIST installed)
    message(FATAL_ERROR "internal header installed: ${internal}.h")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
  -DORBALOG_INCLUDE_DIR=${prefix}/include -DORBALOG_DESIGNED_FORM_DIR=${FORM_DIR}
  -DORBALOG_DESIGNER_PLUGIN=${DESIGNER_PLUGIN} -DORBALOG_FORWARD=${FORWARD})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${WORK_DIR}/config)

# The console program traces, and loads no Gui, Widgets or D-Bus library.
run(${env} ${WORK_DIR}/build/console ${WORK_DIR}/console.log)
file(READ ${WORK_DIR}/console.log log)
if(NOT log MATCHES "     2  console record 42")
  message(FATAL_ERROR "unexpected console log:\n${log}")
endif()
run(ldd ${WORK_DIR}/build/console)
if(NOT output MATCHES "libOrbalogCore")
  message(FATAL_ERROR "the console program does not load the core library:\n${output}")
endif()
if(output MATCHES "Qt6Gui|Qt6Widgets|Qt6DBus|Qt6PrintSupport|libOrbalogWidgets")
  message(FATAL_ERROR "the console program loads more than Qt Core:\n${output}")
endif()

# The forwarder program ships its record as RFC 5424 syslog, and loads the
# forwarder's library but no Gui or Widgets library.
if(FORWARD)
  run(${env} ${WORK_DIR}/build/forward ${WORK_DIR}/forward.log)
  if(NOT output MATCHES "^<14>1 [^ ]+ [^ ]+ forward [0-9]+ TRACE \\[orbalog@32473 rec=\"2\" level=\"1\" ")
    message(FATAL_ERROR "unexpected message from the forwarder program:\n${output}")
  endif()
  run(ldd ${WORK_DIR}/build/forward)
  if(NOT output MATCHES "libOrbalogForward" OR output MATCHES "Qt6Gui|Qt6Widgets|libOrbalogWidgets")
    message(FATAL_ERROR "the forwarder program does not load what it should:\n${output}")
  endif()
endif()

# The widgets program shows and logs a record; the whole library traces as the README shows.
run(${env} ${WORK_DIR}/build/widgets ${WORK_DIR}/widgets.log)
file(READ ${WORK_DIR}/widgets.log log)
if(NOT log MATCHES "     2  watched record 7")
  message(FATAL_ERROR "unexpected widgets log:\n${log}")
endif()
run(${env} ${WORK_DIR}/build/whole ${WORK_DIR}/whole.log)
file(READ ${WORK_DIR}/whole.log log)
file(READ ${WORK_DIR}/whole.ERR errors)
if(NOT log MATCHES "     2  Opening data.db \\(1\\)\n     3  Cannot open data.db\n"
   OR NOT log MATCHES "     4  Receive: frame\\["
   OR NOT errors MATCHES "     2:     3 Cannot open data.db")
  message(FATAL_ERROR "unexpected files:\n${log}\n${errors}")
endif()

# A form designed with the four palette components builds and traces.
file(MAKE_DIRECTORY ${WORK_DIR}/designed)
run(${env} ${WORK_DIR}/build/designed ${WORK_DIR}/designed)
file(READ ${WORK_DIR}/designed/designed.log log)
file(READ ${WORK_DIR}/designed/window.log window)
if(NOT log MATCHES "     2  designed record 7\n" OR NOT window MATCHES "window record 8")
  message(FATAL_ERROR "unexpected designed form logs:\n${log}\n${window}")
endif()

# The Designer plugin lies in <libdir>/qt6/plugins/designer, stands on the
# installed libraries, and shows the palette to a program that looks where
# Designer looks, given QT_PLUGIN_PATH.
if(DESIGNER_PLUGIN)
  file(GLOB_RECURSE plugin ${prefix}/*/liborbalog_designer.so)
  if(NOT plugin MATCHES "/qt6/plugins/designer/liborbalog_designer.so$")
    message(FATAL_ERROR "Designer plugin not installed in a qt6/plugins/designer folder: ${plugin}")
  endif()
  run(ldd ${plugin})
  if(NOT output MATCHES "libOrbalogWidgets[^\n]*=> ${prefix}/")
    message(FATAL_ERROR "the installed plugin does not load the installed library:\n${output}")
  endif()
  cmake_path(GET plugin PARENT_PATH plugins)
  cmake_path(GET plugins PARENT_PATH plugins)
  run(${env} QT_PLUGIN_PATH=${plugins} ${WORK_DIR}/build/palette)
  if(NOT output MATCHES "QEL TTracing\nQEL TWatchTracing\nQEL TOrbalog\nQEL TFileViewer\n")
    message(FATAL_ERROR "unexpected palette from the installed plugin:\n${output}")
  endif()
endif()

execute_process(COMMAND ${env} ${prefix}/bin/orbalog-viewer --version
  RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "orbalog-viewer 1.01")
  message(FATAL_ERROR "installed orbalog-viewer did not run (${result}):\n${version}")
endif()
message(STATUS "installed package: console, forwarder, widgets, whole and designed-form consumers built and traced; "
  "the Designer plugin shows QEL; orbalog-viewer runs")
