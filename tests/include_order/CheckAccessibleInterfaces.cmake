# Fails when the program's accessibility interfaces are installed anywhere but in one
# place, or when a widget knows its interface.
#   cmake -DSOURCE_DIR=<repo>/src -P CheckAccessibleInterfaces.cmake
#
# Qt keeps the interface it first made for a widget: a factory installed when the first
# widget of a class is made, or at load time, comes too late for widgets made before it,
# and each such place is one more to keep in order. So every factory is installed at
# start-up by app/AccessibilityWiring.cpp alone. An interface (a class whose name ends in
# "Accessible") knows the widget it reads; the widget does not include it, so the two
# never include each other: only interfaces and that one place include an interface.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(installer app/AccessibilityWiring.cpp)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME_WE)
  set(is_interface FALSE)
  if(name MATCHES "Accessible$")
    set(is_interface TRUE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} installs REGEX "QAccessible::installFactory")
  if(installs AND NOT file STREQUAL installer)
    string(APPEND violations "\n  ${file} installs an accessibility factory: only ${installer} does")
  endif()
  if(is_interface OR file STREQUAL installer)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*Accessible\\.h\"")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"([^\"]+)\"")
      string(APPEND violations "\n  ${file} includes \"${CMAKE_MATCH_1}\": a widget does not know its interface")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Accessibility interfaces outside their place:${violations}")
endif()
list(LENGTH files count)
message(STATUS "Accessibility interfaces are installed in ${installer} alone (${count} files)")
