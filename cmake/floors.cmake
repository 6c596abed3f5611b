# The floors of the house, each a library that links only the floors below
# it and compiles with an include root that holds only itself and those
# floors, so a header of a higher floor is not found from a lower one: the
# build refuses, with the file and the include, instead of a review noticing.
#
#   util → math → scene → trace → render → the front ends (app, kit, web)
set(GLINTBOX_FLOORS util math scene trace render)

set(GLINTBOX_UTIL_SOURCES
  util/clock.cpp util/file_contents.cpp util/huge_pages.cpp util/memory_available.cpp util/paths.cpp
  util/command_options.cpp util/printable.cpp util/report.cpp util/safe_file.cpp util/shortest.cpp util/work_stop.cpp util/write_all.cpp)
set(GLINTBOX_MATH_SOURCES
  math/vector.cpp)
set(GLINTBOX_SCENE_SOURCES
  scene/scene_tables.cpp scene/scanner.cpp scene/statements.cpp scene/statement_values.cpp
  scene/reading_in_parts.cpp scene/file_lookup.cpp scene/scene_warnings.cpp scene/scene_reader.cpp
  scene/texture_table.cpp scene/bitmap.cpp scene/png_texture.cpp scene/jpeg_texture.cpp)
set(GLINTBOX_TRACE_SOURCES
  trace/intersect.cpp trace/bounds.cpp trace/linear_search.cpp trace/box_tests.cpp trace/bvh.cpp trace/nearest.cpp
  trace/prepare.cpp trace/trace.cpp trace/shade.cpp trace/trace_counts.cpp)
set(GLINTBOX_RENDER_SOURCES
  render/render_state.cpp render/render_loop.cpp render/row_band.cpp render/preview_drawing.cpp render/ppm.cpp render/image_format.cpp
  render/image_output.cpp render/console_lines.cpp render/picture_warnings.cpp render/render_driver.cpp
  render/camera.cpp render/look_at.cpp render/camera_moves.cpp render/camera_preview.cpp)

# glintbox_include_root(NAME DIRS...): a folder in the build tree holding
# links to the named source folders only. Its path is in
# GLINTBOX_INCLUDE_ROOT_<NAME>.
function(glintbox_include_root name)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(GLINTBOX_INCLUDE_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

# glintbox_check_layers(TARGET FOLDER): before TARGET compiles, the sources
# in FOLDER are checked against the floors (scripts/check-layers): an include
# of a floor above, or through "." or "..", fails the build of that target,
# as does a floor that prints. The check is a source of the target itself,
# so building the target alone checks it, and it runs again whenever a
# file of the folder changes or is added.
function(glintbox_check_layers target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(script ${PROJECT_SOURCE_DIR}/scripts/check-layers)
  set(stamp ${PROJECT_BINARY_DIR}/layer-checks/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/layer-checks
    COMMAND sh ${script} ${PROJECT_SOURCE_DIR} ${folder} ${stamp}
    DEPENDS ${script} ${files}
    COMMENT "Checking ${folder}/ against the floors"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()

# glintbox_floors([UP_TO floor] [SUFFIX s] [OPTIONS compile options...]): one
# library per floor (up to the one named, all by default),
# glintbox_<floor><s>, each linking the floor below it.
function(glintbox_floors)
  cmake_parse_arguments(F "" "UP_TO;SUFFIX" "OPTIONS" ${ARGN})
  set(below "")
  foreach(floor IN LISTS GLINTBOX_FLOORS)
    glintbox_include_root(${floor} ${below} ${floor})
    string(TOUPPER ${floor} upper)
    set(target glintbox_${floor}${F_SUFFIX})
    add_library(${target} STATIC ${GLINTBOX_${upper}_SOURCES})
    target_include_directories(${target} PUBLIC ${GLINTBOX_INCLUDE_ROOT_${floor}})
    target_compile_options(${target} PRIVATE ${F_OPTIONS})
    glintbox_check_layers(${target} ${floor})
    if(below)
      list(GET below -1 lower)
      target_link_libraries(${target} PUBLIC glintbox_${lower}${F_SUFFIX})
    endif()
    list(APPEND below ${floor})
    if(floor STREQUAL "${F_UP_TO}")
      break()
    endif()
  endforeach()
endfunction()

# glintbox_front_end_root(NAME DIRS...): the include root of a front end (or
# of the tests and benchmarks): every floor, and the named folders.
function(glintbox_front_end_root name)
  glintbox_include_root(${name} ${GLINTBOX_FLOORS} ${ARGN})
  set(GLINTBOX_INCLUDE_ROOT_${name} ${GLINTBOX_INCLUDE_ROOT_${name}} PARENT_SCOPE)
endfunction()
