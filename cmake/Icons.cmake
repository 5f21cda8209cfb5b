# dice_icons(TARGET DIR SIZES... [ICO]): the program's icon, drawn in
# packaging/dice.svg (and at 16 and 32 px on their pixel grid in
# packaging/dice-16.svg and dice-32.svg), rendered by rsvg-convert to DIR/icon-SIZE.png for
# each size, and with ICO also packed by icotool into DIR/Dice.ico (bitmaps
# up to 32 px, which every reader of icons decodes; PNG above, a seventh of
# a bitmap's size at 48 px). TARGET builds them.
function(dice_icons target dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ICO" "" "")
  find_program(DICE_RSVG_CONVERT rsvg-convert REQUIRED)
  set(pictures)
  foreach(size IN LISTS arg_UNPARSED_ARGUMENTS)
    # The smallest sizes have drawings of their own on their pixel grid.
    set(svg ${PROJECT_SOURCE_DIR}/packaging/dice-${size}.svg)
    if(NOT EXISTS ${svg})
      set(svg ${PROJECT_SOURCE_DIR}/packaging/dice.svg)
    endif()
    set(png ${dir}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${DICE_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pictures ${png})
  endforeach()
  set(outputs ${pictures})
  if(arg_ICO)
    find_program(DICE_ICOTOOL icotool REQUIRED)
    set(entries)
    foreach(size png IN ZIP_LISTS arg_UNPARSED_ARGUMENTS pictures)
      if(size GREATER 32)
        list(APPEND entries --raw=${png})
      else()
        list(APPEND entries ${png})
      endif()
    endforeach()
    add_custom_command(OUTPUT ${dir}/Dice.ico
      COMMAND ${DICE_ICOTOOL} --create --output=${dir}/Dice.ico ${entries}
      DEPENDS ${pictures} VERBATIM)
    list(APPEND outputs ${dir}/Dice.ico)
  endif()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
