# Runs the demo without a display: it must exit 0, name the folder of its
# screenshots, and leave there a picture of the tracing window, of each
# page of the options dialog and of the viewer, in the desktop's colours and
# in a dark theme, beside the trace files with a numbered copy kept by an
# auto reset.
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM LC_ALL=C.UTF-8
    ${DEMO} ${OUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 240)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "orbalog-demo exited with ${result}: ${errors}")
endif()
if(NOT output MATCHES "Screenshots in ${OUT}/screenshots")
  message(FATAL_ERROR "the demo did not say where its screenshots are")
endif()
foreach(shot tracing-window options-general options-file-size options-fall-back options-advanced viewer
        tracing-window-dark options-general-dark viewer-dark)
  set(png ${OUT}/screenshots/${shot}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "missing ${png}")
  endif()
  file(SIZE ${png} size)
  if(size LESS 1000)
    message(FATAL_ERROR "${png} is only ${size} bytes")
  endif()
endforeach()
foreach(trace demo.log demo.ERR demo0.log)
  if(NOT EXISTS ${OUT}/${trace})
    message(FATAL_ERROR "missing ${OUT}/${trace}")
  endif()
endforeach()
file(READ ${OUT}/demo.log log)
if(NOT log MATCHES "<<<<<< End Tracing >>>>>>")
  message(FATAL_ERROR "the demo's log has no end marker")
endif()
