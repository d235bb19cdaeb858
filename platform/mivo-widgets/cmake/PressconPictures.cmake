# presscon_add_pictures(<target> LISTS <list> [<list> ...])
#
# Draws the pictures of the given picture lists with the project's picture tool at build
# time and compiles them into the OBJECT library <target>, which serves every picture as
# the resource ":/<name>.png". Link <target> directly into each executable that shows the
# pictures (an object library's objects reach only its direct consumers). A static
# library that links it must call Q_INIT_RESOURCE(<target>) once, or the linker may drop
# the pictures. Picture names must be unique across all linked picture targets.
function(presscon_add_pictures target)
  cmake_parse_arguments(PIC "" "" "LISTS" ${ARGN})
  if(NOT PIC_LISTS)
    message(FATAL_ERROR "presscon_add_pictures(${target}): no LISTS given")
  endif()
  set(lists)
  foreach(list IN LISTS PIC_LISTS)
    get_filename_component(abs ${list} ABSOLUTE)
    list(APPEND lists ${abs})
  endforeach()
  string(MAKE_C_IDENTIFIER ${target} rcname)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures)
  set(qrc ${dir}/${rcname}.qrc)
  set(cpp ${dir}/qrc_${rcname}.cpp)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND picturetool --out ${dir}/png --qrc ${qrc} ${lists}
    COMMAND Qt5::rcc --name ${rcname} --output ${cpp} ${qrc}
    DEPENDS picturetool ${lists}
    COMMENT "Drawing pictures of ${target}"
    VERBATIM)
  set_source_files_properties(${cpp} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  add_library(${target} OBJECT ${cpp})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${target} PUBLIC Qt5::Core)
endfunction()
