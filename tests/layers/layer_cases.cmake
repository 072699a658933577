# Runs the layer checker on small trees: one header per room that includes the room
# below, plus one file per case (or, for a name ending in "/", one room taken away).
# A case expects a pass or the line the checker prints for it.
#   cmake -DCHECKER=<check_layers.cmake> -DWORK=<scratch folder> -P layer_cases.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/layers.cmake)
set(_failed 0)

function(layer_case name file text expect)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  set(below "")
  foreach(room IN LISTS HALVERN_LAYERS)
    file(WRITE ${root}/${room}/${room}.h "#pragma once\n${below}#include \"resources/ids.h\"\n")
    set(below "#include \"${room}/${room}.h\"\n")
  endforeach()
  file(WRITE ${root}/resources/ids.h "#pragma once\n")
  file(MAKE_DIRECTORY ${root}/tools ${root}/tests)
  if(file MATCHES "/$")
    file(REMOVE_RECURSE ${root}/${file})   # a room without sources
  else()
    file(WRITE ${root}/${file} "${text}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DHALVERN_ROOT=${root} -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "")
    set(ok FALSE)
    if(rc EQUAL 0)
      set(ok TRUE)
    endif()
  else()
    # CMake wraps the lines of an error message.
    string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
    string(FIND "${flat}" "${expect}" at)
    set(ok FALSE)
    if(NOT rc EQUAL 0 AND at GREATER -1)
      set(ok TRUE)
    endif()
  endif()
  if(ok)
    message("ok    ${name}")
  else()
    message("FAIL  ${name}: expected ${expect}, exit code ${rc}, output:\n${out}")
    set(_failed 1 PARENT_SCOPE)
  endif()
endfunction()

#          case                  file                  text                                                   expected ("" = pass)
layer_case(from_below            geo/list.cpp          "#include \"geo/geo.h\"\n#include \"base/base.h\"\n"   "")
layer_case(resources_anywhere    app/main.cpp          "#include <windows.h>\n#include \"resources/ids.h\"\n" "")
layer_case(beside_and_comments   ui/dlg.cpp            "#include \"dlg.h\"\n// #include \"app/app.h\"\n"    "")
layer_case(from_above            geo/catalogue.cpp     "// list\n#include <memory>\n#  include \"manager/manager.h\"\n"
           "geo/catalogue.cpp:3: geo (layer 1) includes \"manager/manager.h\" from manager (layer 5), a higher layer")
layer_case(header_from_above     base/store.h          "#pragma once\n#include \"gps/gps.h\" // fix\n"
           "base/store.h:2: base (layer 0) includes \"gps/gps.h\" from gps (layer 3), a higher layer")
layer_case(relative_from_above   views/map.cpp         "#include \"../ui/ui.h\"\n"
           "views/map.cpp:1: views (layer 6) includes \"ui/ui.h\" from ui (layer 7), a higher layer")
layer_case(line_count_brackets   tours/walk.cpp        "int a[2];\n\n/* ; [ */\n#include \"app/app.h\"\n"
           "tours/walk.cpp:4: tours (layer 4)")
layer_case(tools_from_room       gps/port.cpp          "#include \"tools/sim.h\"\n"
           "gps/port.cpp:1: gps (layer 3) includes \"tools/sim.h\" from tools, which is not a room of the program")
layer_case(maps_from_views       maps/tiles.cpp        "#include \"views/view.h\"\n"
           "maps/tiles.cpp:1: maps (layer 2) includes \"views/view.h\" from views (layer 6), a higher layer")
layer_case(maps_from_geo         maps/world.cpp        "#include \"geo/geo.h\"\n"                           "")
layer_case(resources_from_room   resources/more_ids.h  "#include \"base/base.h\"\n"
           "resources/more_ids.h:1: resources (below every layer) includes \"base/base.h\" from base (layer 0)")
layer_case(room_missing          manager/              ""
           "layers: no sources in ${WORK}/room_missing/manager")

if(_failed)
  message(FATAL_ERROR "layer checker: a case went wrong")
endif()
