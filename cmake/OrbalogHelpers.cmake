# Every subsystem folder is an object library of its own, orbalog_<folder>,
# made by orbalog_folder() with the folders it uses named in its call; its
# sources see the headers of those folders and of nothing else, so an include
# of a folder above is a build error, and a circle of folders is one at
# configure time (CMake allows cycles among static libraries only).
#
# A folder's public headers sit in the folder, its internal ones in its
# private/ subfolder. The build tree links them into staging folders:
#  - include/Orbalog/: every public header, installed, included everywhere as
#    <Orbalog/Name.h>; also the export macro headers;
#  - include-private/Orbalog/private/: every internal header, never
#    installed, for the tests and the benchmarks, which reach every internal;
#  - include-folders/<folder>/Orbalog/[private/]: one folder's headers, the
#    only ones its users' sources see, as <Orbalog/Name.h> and
#    <Orbalog/private/Name.h>.
# A folder's own sources also find its internal headers by their plain name.
set(ORBALOG_INCLUDE_STAGE ${CMAKE_BINARY_DIR}/include)
set(ORBALOG_PRIVATE_STAGE ${CMAKE_BINARY_DIR}/include-private)
set(ORBALOG_FOLDER_STAGE ${CMAKE_BINARY_DIR}/include-folders)
set(ORBALOG_EXPORT_STAGE ${CMAKE_BINARY_DIR}/include-export)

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

# orbalog_headers([PUBLIC headers...] [PRIVATE private/headers...]), in a
# folder that has called orbalog_folder().
function(orbalog_headers)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(target orbalog_${folder})
  foreach(header IN LISTS ARG_PUBLIC)
    get_filename_component(absolute ${header} ABSOLUTE)
    orbalog_stage_header(${absolute} ${ORBALOG_INCLUDE_STAGE}/Orbalog)
    orbalog_stage_header(${absolute} ${ORBALOG_FOLDER_STAGE}/${folder}/Orbalog)
    target_sources(${target} PRIVATE ${absolute})
    install(FILES ${absolute} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orbalog COMPONENT Development)
  endforeach()
  foreach(header IN LISTS ARG_PRIVATE)
    get_filename_component(absolute ${header} ABSOLUTE)
    if(NOT absolute MATCHES "/private/[^/]+$")
      message(FATAL_ERROR "${header}: an internal header belongs in private/")
    endif()
    orbalog_stage_header(${absolute} ${ORBALOG_PRIVATE_STAGE}/Orbalog/private)
    orbalog_stage_header(${absolute} ${ORBALOG_FOLDER_STAGE}/${folder}/Orbalog/private)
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
    ${ORBALOG_PRIVATE_STAGE}/Orbalog/private/*
    ${ORBALOG_FOLDER_STAGE}/*/Orbalog/*
    ${ORBALOG_FOLDER_STAGE}/*/Orbalog/private/*)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

# One library of the project, built from the objects of its folders twice: a
# shared library for applications (only the exported face visible) and, when
# tests or benchmarks are built, a static one that reaches every internal.
#   orbalog_library(<Name> EXPORT_NAME <name> EXPORT_MACRO <MACRO>
#                   [QT <modules...>] [QT_PRIVATE <modules...>] [LINKS <libraries...>])
# defines <Name> (shared, alias Orbalog::<name>) and <Name>Static, and the
# export header <Orbalog/<Name>Export.h>; its folders join it with
# orbalog_folder(). LINKS names other project libraries by their base name.
function(orbalog_library name)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;EXPORT_MACRO" "QT;QT_PRIVATE;LINKS" ${ARGN})
  set(qt)
  foreach(module IN LISTS ARG_QT ARG_QT_PRIVATE)
    list(APPEND qt Qt6::${module})
  endforeach()
  set_property(GLOBAL PROPERTY ORBALOG_LIBRARY_QT_${name} ${qt})
  set_property(GLOBAL PROPERTY ORBALOG_FOLDERS_${name})

  add_library(${name} SHARED)
  add_library(Orbalog::${ARG_EXPORT_NAME} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${ARG_EXPORT_NAME}
    LINKER_LANGUAGE CXX
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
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
  set(export_header ${ORBALOG_EXPORT_STAGE}/Orbalog/${name}Export.h)
  generate_export_header(${name} BASE_NAME ${ARG_EXPORT_MACRO} EXPORT_FILE_NAME ${export_header})
  orbalog_stage_header(${export_header} ${ORBALOG_INCLUDE_STAGE}/Orbalog)
  orbalog_generated_header(${export_header})

  if(ORBALOG_BUILD_TESTS OR ORBALOG_BUILD_BENCHMARKS)
    add_library(${name}Static STATIC)
    set_target_properties(${name}Static PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_include_directories(${name}Static PUBLIC
      ${ORBALOG_INCLUDE_STAGE} ${ORBALOG_PRIVATE_STAGE} ${ORBALOG_EXPORT_STAGE})
    target_link_libraries(${name}Static PUBLIC ${qt})
    foreach(other IN LISTS ARG_LINKS)
      target_link_libraries(${name}Static PUBLIC ${other}Static)
    endforeach()
  endif()
endfunction()

# The folder this CMakeLists.txt is in, an object library of <Library>:
#   orbalog_folder(LIBRARY <Library> [USES <folders...>])
# USES names the project folders whose headers its sources include: only
# those are visible, and the graph they make must go downward.
function(orbalog_folder)
  cmake_parse_arguments(ARG "" "LIBRARY" "USES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(objects orbalog_${folder})
  add_library(${objects} OBJECT)
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${objects} PRIVATE ${ARG_LIBRARY}_EXPORTS)
  target_compile_options(${objects} PRIVATE -Wall -Wextra)
  target_include_directories(${objects}
    PUBLIC ${ORBALOG_FOLDER_STAGE}/${folder} ${ORBALOG_EXPORT_STAGE}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/private)
  get_property(qt GLOBAL PROPERTY ORBALOG_LIBRARY_QT_${ARG_LIBRARY})
  target_link_libraries(${objects} PUBLIC ${qt})
  foreach(used IN LISTS ARG_USES)
    if(NOT TARGET orbalog_${used})
      message(FATAL_ERROR "${folder} uses ${used}, which is not a folder below it")
    endif()
    target_link_libraries(${objects} PUBLIC orbalog_${used})
  endforeach()
  target_sources(${ARG_LIBRARY} PRIVATE $<TARGET_OBJECTS:${objects}>)
  if(TARGET ${ARG_LIBRARY}Static)
    target_sources(${ARG_LIBRARY}Static PRIVATE $<TARGET_OBJECTS:${objects}>)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORBALOG_FOLDERS_${ARG_LIBRARY} ${folder})
  set_property(GLOBAL APPEND PROPERTY ORBALOG_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY ORBALOG_USES_${folder} ${ARG_USES})
endfunction()
