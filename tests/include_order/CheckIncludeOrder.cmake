# Fails when a file under SOURCE_DIR includes a folder above its own.
#   cmake -DSOURCE_DIR=<repo>/src -P CheckIncludeOrder.cmake
#
# The folders, lowest first. A folder may include itself and the folders listed for it;
# docs/ARCHITECTURE.md says what each one owns.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(allowed_model          model)
set(allowed_platform       model platform)
set(allowed_platform/linux model platform platform/linux)
set(allowed_platform/x11   model platform platform/linux platform/x11)
# The media module implements a platform interface with libvpx; nothing includes it
# but its own tests (the program loads it at run time).
set(allowed_media    model platform media)
# Above the platform tier the backend (platform/linux, platform/x11) is named only by
# app/, which picks it; the folders between know the platform by its interfaces.
set(below_ui model platform)
set(allowed_ui       ${below_ui} ui)
set(allowed_actions  ${allowed_ui} actions)
set(allowed_wheel    ${allowed_actions} wheel)
set(allowed_online   ${allowed_wheel} online)
set(allowed_settings ${allowed_online} settings)
set(allowed_editor   ${allowed_settings} editor)
set(allowed_editors  ${allowed_editor} editors)
set(allowed_app      ${allowed_editors} platform/linux platform/x11 app)
set(known_folders model platform platform/linux platform/x11 media ui actions wheel online
                  settings editor editors app)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  if(NOT folder IN_LIST known_folders)
    string(APPEND violations "\n  ${file}: the folder '${folder}' has no place in the order")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    get_filename_component(target ${included} DIRECTORY)
    if(target STREQUAL "")
      continue() # beside the including file
    endif()
    if(NOT target IN_LIST known_folders)
      continue() # a generated or third-party header
    endif()
    if(NOT target IN_LIST allowed_${folder})
      string(APPEND violations "\n  ${file} includes \"${included}\": ${target}/ is above ${folder}/")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the folder order:${violations}")
endif()
list(LENGTH files count)
message(STATUS "Folder order holds in ${count} files")
