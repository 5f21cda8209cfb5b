# Assembles the static site: the page's own files, the program, its icons,
# the manifest named by the program's title, and the service worker whose
# cache is named by the content of the files that it keeps.
#   cmake -DSOURCE=web -DOUT=DIR -DPROGRAM=.../Dice.js -DICONS=DIR -DTITLE="node;Title.js" -P Site.cmake
cmake_path(GET PROGRAM PARENT_PATH program_dir)
cmake_path(GET PROGRAM FILENAME program_file)
cmake_path(GET PROGRAM STEM program_name)

execute_process(COMMAND ${TITLE} ${program_file} OUTPUT_VARIABLE title
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${OUT})
# Copied over what is there, never removed first: a server may be serving it.
file(COPY ${SOURCE}/index.html ${SOURCE}/dice.css ${SOURCE}/offline.js
          ${program_dir}/${program_name}.js ${program_dir}/${program_name}.wasm
          ${ICONS}/icon-32.png ${ICONS}/icon-192.png ${ICONS}/icon-512.png
     DESTINATION ${OUT} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
configure_file(${SOURCE}/manifest.webmanifest ${OUT}/manifest.webmanifest @ONLY)

# The files that a reload with no network needs, in the worker's list.
file(READ ${SOURCE}/sw.js worker)
string(REGEX MATCH "const FILES = \\[[^]]*\\]" kept "${worker}")
string(REGEX MATCHALL "'[^']+'" kept "${kept}")
if(NOT kept)
  message(FATAL_ERROR "sw.js: no list of the files to keep (const FILES = [...])")
endif()
set(content)
set(sums)
foreach(file IN LISTS kept)
  string(REPLACE "'" "" file ${file})
  if(file STREQUAL "./")
    continue()
  endif()
  file(SHA256 ${OUT}/${file} sum)
  string(APPEND content "${file} ${sum}\n")
  string(APPEND sums "\n  '${file}': '${sum}',")
endforeach()
string(SHA256 hash "${content}")
string(SUBSTRING ${hash} 0 16 hash)
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
