# cmake -DSOURCE_DIR=... -P check_build_folders.cmake: every build folder
# (build/NAME) that a script or the documentation names is one that
# CMakePresets.json defines, so `cmake --preset NAME` makes the folder a text
# tells the reader about.
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(folders)
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${index} name)
  string(JSON hidden ERROR_VARIABLE not_hidden GET "${presets}" configurePresets ${index} hidden)
  if(NOT hidden OR not_hidden)
    list(APPEND folders ${name})  # binaryDir build/${presetName}, inherited from "base"
  endif()
endforeach()

file(GLOB texts ${SOURCE_DIR}/scripts/*.sh ${SOURCE_DIR}/bench/*.sh ${SOURCE_DIR}/.ci/run
  ${SOURCE_DIR}/README.md ${SOURCE_DIR}/docs/*.md)
set(unknown)
foreach(text IN LISTS texts)
  file(READ ${text} content)
  # build/NAME as a path of its own, not the end of another ($build/bin, out/build/x)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_./$-])build/[a-z][a-z0-9_-]*" named "${content}")
  foreach(match IN LISTS named)
    string(REGEX REPLACE ".*build/" "" folder "${match}")
    if(NOT folder IN_LIST folders)
      file(RELATIVE_PATH where ${SOURCE_DIR} ${text})
      list(APPEND unknown "${where}: build/${folder}")
    endif()
  endforeach()
endforeach()
if(unknown)
  list(REMOVE_DUPLICATES unknown)
  list(JOIN unknown "\n  " unknown)
  message(FATAL_ERROR "build folders that no preset in CMakePresets.json defines:\n  ${unknown}")
endif()
list(LENGTH texts checked)
message(STATUS "${checked} scripts and pages name only the presets' build folders (${folders})")
