# Runs one lifetime case as its own process, in a fresh folder:
#   cmake -DCHILD=<program> -DCASE=<case> -DWORK=<folder> -DBOUND=<seconds> -P RunCase.cmake
# The case passes when the program ends with 0 within BOUND seconds, Qt
# printed no warning about objects or timers torn down from the wrong thread
# or after the application, and its check of the files it left passes.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config)
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)

string(TIMESTAMP start "%s%f")
execute_process(COMMAND ${CHILD} ${CASE} WORKING_DIRECTORY ${WORK} TIMEOUT ${BOUND}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(TIMESTAMP end "%s%f")
math(EXPR elapsed "(${end} - ${start}) / 1000")
message(STATUS "${CASE}: exit ${result} after ${elapsed} ms")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${CASE} did not end with 0 within ${BOUND} s (${result}):\n${output}")
endif()

# What Qt says when an object, a timer or a thread goes the wrong way.
foreach(warning
    "Timers cannot be stopped from another thread"
    "Timers cannot be started from another thread"
    "QObject::~QObject: Timers"
    "Destroyed while thread"
    "destroyed in the wrong thread"
    "QSocketNotifier: Socket notifiers cannot be"
    "Cannot create children for a parent that is in a different thread"
    "QObject::killTimer"
    "QObject::startTimer"
    "Must construct a QApplication"
    "Cannot be used without QApplication"
    "QWidget: Must"
    "QPixmap: Must"
    "AddressSanitizer"
    "runtime error:")
  string(FIND "${output}" "${warning}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${CASE}: Qt warned \"${warning}\":\n${output}")
  endif()
endforeach()

if(NO_CHECK)
  return()
endif()
execute_process(COMMAND ${CHILD} ${CASE} check WORKING_DIRECTORY ${WORK} TIMEOUT 60
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${CASE}: its files are not what they should be (${result}):\n${output}")
endif()
