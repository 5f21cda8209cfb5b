# cmake -DBUILD_DIR=... -DOUT=... -P InstallTest.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${OUT}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/dice
  share/applications/dice.desktop
  share/man/man6/dice.6
  share/metainfo/org.example.dice.metainfo.xml
  share/icons/hicolor/16x16/apps/dice.png
  share/icons/hicolor/32x32/apps/dice.png
  share/icons/hicolor/48x48/apps/dice.png
  share/icons/hicolor/256x256/apps/dice.png)
foreach(file IN LISTS expected)
  if(NOT EXISTS ${OUT}/${file})
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
file(READ ${OUT}/share/applications/dice.desktop entry)
if(NOT entry MATCHES "\nExec=dice\n" OR NOT entry MATCHES "\nIcon=dice\n")
  message(FATAL_ERROR "the entry does not start the installed program with its icon")
endif()
# Each picture is a PNG of its size.
foreach(size 16 32 48 256)
  file(READ ${OUT}/share/icons/hicolor/${size}x${size}/apps/dice.png header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  math(EXPR width "0x${width}")
  if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT width EQUAL size)
    message(FATAL_ERROR "the ${size} px icon is not a ${size} px PNG")
  endif()
endforeach()
