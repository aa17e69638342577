# The program's floors, from the bottom: text, system, streams, export, app. A source or
# header may include its own floor and those below it, never one above:
# the floors build and test apart, and a loop between them would tie them
# back together.
#
# Included by the build, brannoway_check_floors(root) checks the tree at
# configure time. Run as a script, `cmake -DROOT=dir -P check_floors.cmake`
# checks the tree at dir (the tests plant an upward include to see it
# refused).

# The path an include line names, from the tree's root: "floor/x.h" and
# <floor/x.h> as written, "../floor/x.h" resolved from the including file's
# folder, so that no way of spelling an upward include slips through.
function(brannoway_included_path line file result)
  string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
  if(included MATCHES "^\\.\\.?/")
    get_filename_component(folder ${file} DIRECTORY)
    cmake_path(SET resolved NORMALIZE "${folder}/${included}")
    set(included "${resolved}")
  endif()
  set(${result} "${included}" PARENT_SCOPE)
endfunction()

function(brannoway_check_floors root)
  set(floors text system streams export app)
  set(problems "")
  foreach(floor IN LISTS floors)
    list(FIND floors ${floor} rank)
    # The floor's own folder and every folder below it (app/console/).
    file(GLOB_RECURSE files RELATIVE ${root} ${root}/${floor}/*.h ${root}/${floor}/*.cpp ${root}/${floor}/*.in)
    foreach(file IN LISTS files)
      file(STRINGS ${root}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/")
      foreach(line IN LISTS includes)
        brannoway_included_path("${line}" ${file} included)
        string(REGEX REPLACE "/.*$" "" included_floor "${included}")
        list(FIND floors ${included_floor} included_rank)
        if(included_rank GREATER rank)
          string(APPEND problems "\n  ${file} includes ${included}: ${included_floor} is above ${floor}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "An include reaches up a floor (text < system < streams < export < app):${problems}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  get_filename_component(root "${ROOT}" ABSOLUTE)
  brannoway_check_floors(${root})
endif()
