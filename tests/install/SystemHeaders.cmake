# Fails when a source of the libraries, the tools or the examples includes an
# operating system's header anywhere but in platform/'s system folders
# (platform/posix/): not elsewhere, and not in platform/ itself, whose
# headers are the interface the other folders see and whose other sources
# hold what every system shares.
#   cmake -DSOURCE_DIR=<repository> -P SystemHeaders.cmake

set(system_header "#[ \t]*include[ \t]*<((sys|netinet|netinet6|arpa|linux|asm|mach|net)/[^>]+|(unistd|fcntl|poll|signal|dlfcn|pthread|netdb|termios|syslog|semaphore|spawn|dirent|pwd|grp|sched|ifaddrs|windows|winsock2|ws2tcpip|io|direct|process|shlobj|objbase)\\.h)>")

file(GLOB top LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(checked)
foreach(folder IN LISTS top)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR folder MATCHES "^(\\.|build|platform$|tests$|bench$)")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.inc)
  list(APPEND checked ${files})
endforeach()
file(GLOB platform_files ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.inc
  ${SOURCE_DIR}/platform/private/*.h)
list(APPEND checked ${platform_files})

list(LENGTH checked count)
if(count LESS 50)
  message(FATAL_ERROR "Only ${count} sources found under ${SOURCE_DIR}: wrong folder?")
endif()

set(found "")
foreach(file IN LISTS checked)
  file(STRINGS ${file} lines REGEX "${system_header}")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "System headers included outside platform/<system>/ (call them through platform/):${found}")
endif()
message(STATUS "${count} sources include no system header")
