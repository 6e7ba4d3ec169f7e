# Headers live beside their sources in the subsystem folders. The build tree
# links them into two staging folders:
#  - public headers into include/Orbalog/, installed, and included everywhere
#    as <Orbalog/Name.h>;
#  - internal headers into include-private/Orbalog/private/, never installed,
#    and included as <Orbalog/private/Name.h> by the libraries, the tests and
#    the benchmarks, which reach them through the build tree only.
# Headers used by one folder alone are included by their plain name.
set(ORBALOG_INCLUDE_STAGE ${CMAKE_BINARY_DIR}/include)
set(ORBALOG_PRIVATE_STAGE ${CMAKE_BINARY_DIR}/include-private)

function(orbalog_stage_header header folder)
  get_filename_component(absolute ${header} ABSOLUTE)
  get_filename_component(name ${header} NAME)
  set(staged ${folder}/${name})
  if(IS_SYMLINK ${staged})
    file(READ_SYMLINK ${staged} current)
    if(NOT current STREQUAL absolute)
      file(REMOVE ${staged})
    endif()
  endif()
  if(NOT EXISTS ${staged})
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${absolute} ${staged} SYMBOLIC COPY_ON_ERROR)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORBALOG_STAGED_HEADERS ${staged})
endfunction()

# orbalog_headers(<target> [PUBLIC headers...] [PRIVATE headers...])
function(orbalog_headers target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  foreach(header IN LISTS ARG_PUBLIC)
    get_filename_component(absolute ${header} ABSOLUTE)
    orbalog_stage_header(${absolute} ${ORBALOG_INCLUDE_STAGE}/Orbalog)
    target_sources(${target} PRIVATE ${absolute})
    install(FILES ${absolute} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orbalog COMPONENT Development)
  endforeach()
  foreach(header IN LISTS ARG_PRIVATE)
    get_filename_component(absolute ${header} ABSOLUTE)
    orbalog_stage_header(${absolute} ${ORBALOG_PRIVATE_STAGE}/Orbalog/private)
    target_sources(${target} PRIVATE ${absolute})
  endforeach()
endfunction()

# A generated public header (an export macro header), kept by the pruning below.
function(orbalog_generated_header path)
  set_property(GLOBAL APPEND PROPERTY ORBALOG_STAGED_HEADERS ${path})
  install(FILES ${path} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orbalog COMPONENT Development)
endfunction()

# Removes what an earlier configure staged and this one did not: a header
# renamed or removed leaves nothing behind to be included by mistake.
function(orbalog_prune_staged_headers)
  get_property(wanted GLOBAL PROPERTY ORBALOG_STAGED_HEADERS)
  file(GLOB present LIST_DIRECTORIES false
    ${ORBALOG_INCLUDE_STAGE}/Orbalog/*
    ${ORBALOG_PRIVATE_STAGE}/Orbalog/private/*)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

# One library of the project, built from one set of objects twice: a shared
# library for applications (only the exported face visible) and, when tests
# or benchmarks are built, a static one that reaches every internal.
#   orbalog_library(<Name> EXPORT_NAME <name> [QT <modules...>] [QT_PRIVATE <modules...>] [LINKS <targets...>])
# defines <Name>Objects (add sources to it), <Name> (shared, alias
# Orbalog::<name>) and <Name>Static; LINKS names other project libraries by
# their base name.
function(orbalog_library name)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;EXPORT_MACRO" "QT;QT_PRIVATE;LINKS" ${ARGN})
  set(objects ${name}Objects)
  add_library(${objects} OBJECT)
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${objects} PRIVATE ${name}_EXPORTS)
  target_compile_options(${objects} PRIVATE -Wall -Wextra)
  target_include_directories(${objects} PUBLIC
    $<BUILD_INTERFACE:${ORBALOG_INCLUDE_STAGE}>
    $<BUILD_INTERFACE:${ORBALOG_PRIVATE_STAGE}>)
  set(qt)
  foreach(module IN LISTS ARG_QT ARG_QT_PRIVATE)
    list(APPEND qt Qt6::${module})
  endforeach()
  target_link_libraries(${objects} PUBLIC ${qt})
  foreach(other IN LISTS ARG_LINKS)
    target_link_libraries(${objects} PUBLIC ${other}Objects)
  endforeach()

  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  add_library(Orbalog::${ARG_EXPORT_NAME} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${ARG_EXPORT_NAME}
    INSTALL_RPATH "$ORIGIN")
  # Loaded once per process: a host that unloads a plugin standing on the
  # library (Qt Designer's) leaves it, and its module-level state, in place
  # until the process ends.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,nodelete)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${ORBALOG_INCLUDE_STAGE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  foreach(module IN LISTS ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::${module})
  endforeach()
  foreach(module IN LISTS ARG_QT_PRIVATE)
    target_link_libraries(${name} PRIVATE Qt6::${module})
  endforeach()
  foreach(other IN LISTS ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${other})
  endforeach()
  generate_export_header(${name}
    BASE_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${ORBALOG_INCLUDE_STAGE}/Orbalog/${name}Export.h)
  orbalog_generated_header(${ORBALOG_INCLUDE_STAGE}/Orbalog/${name}Export.h)

  if(ORBALOG_BUILD_TESTS OR ORBALOG_BUILD_BENCHMARKS)
    add_library(${name}Static STATIC $<TARGET_OBJECTS:${objects}>)
    target_include_directories(${name}Static PUBLIC ${ORBALOG_INCLUDE_STAGE} ${ORBALOG_PRIVATE_STAGE})
    target_link_libraries(${name}Static PUBLIC ${qt})
    foreach(other IN LISTS ARG_LINKS)
      target_link_libraries(${name}Static PUBLIC ${other}Static)
    endforeach()
  endif()
endfunction()
