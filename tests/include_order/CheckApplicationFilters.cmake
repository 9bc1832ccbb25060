# Fails when an event filter is put on (or taken off) the application object anywhere but
# in ui/ApplicationFilters.cpp, or when docs/ARCHITECTURE.md does not list the filters in
# the order they see an event.
#   cmake -DSOURCE_DIR=<repo>/src -DDOC=<repo>/docs/ARCHITECTURE.md -P CheckApplicationFilters.cmake
#
# Qt hands an event to the application's filters from the one installed last: filters
# installed from several places see a key in the order the program happened to reach
# those places. ApplicationFilters installs each in its place in one list, whenever it is
# installed; the list (the enum ApplicationFilter) is the order, and the architecture
# tells it.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT DOC)
  message(FATAL_ERROR "SOURCE_DIR or DOC is not set")
endif()
set(installer ui/ApplicationFilters.cpp)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
# The application, as the program's files name it.
set(application "(qApp|instance\\(\\)|[^A-Za-z_]app|[^A-Za-z_]application|Application)")
foreach(file IN LISTS files)
  if(file STREQUAL installer)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${application}[ \t]*(->|\\.|::)[ \t]*(install|remove)EventFilter")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND violations "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Application filters installed outside ${installer}:${violations}")
endif()

# The order: the enum's names, each in the architecture after the one before it.
file(READ ${SOURCE_DIR}/ui/ApplicationFilters.h header)
if(NOT header MATCHES "enum class ApplicationFilter[^{]*{([^}]*)}")
  message(FATAL_ERROR "ui/ApplicationFilters.h has no enum class ApplicationFilter")
endif()
string(REGEX REPLACE "//[^\n]*" "" body "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[A-Za-z0-9]+" names "${body}")
file(READ ${DOC} doc)
string(FIND "${doc}" "**Application filters.**" at)
if(at LESS 0)
  message(FATAL_ERROR "${DOC} has no paragraph \"**Application filters.**\"")
endif()
string(SUBSTRING "${doc}" ${at} -1 doc)
set(previous "")
foreach(name IN LISTS names)
  string(FIND "${doc}" "`${name}`" found)
  if(found LESS 0)
    message(FATAL_ERROR "${DOC} does not name `${name}` after `${previous}` among the application filters")
  endif()
  math(EXPR found "${found} + 1")
  string(SUBSTRING "${doc}" ${found} -1 doc)
  set(previous ${name})
endforeach()
list(LENGTH names count)
message(STATUS "The ${count} application filters are installed by ${installer} alone, in the order ${DOC} tells")
