# Assembles the static site: the page's own files, the program, its icons,
# the manifest named by the program's title, and the service worker whose
# cache is named by the content of the files that it keeps.
#   cmake -DSOURCE=web -DOUT=DIR -DPROGRAM=.../Dice.js -DICONS=DIR -DTITLE="node;Title.js" -P Site.cmake
cmake_path(GET PROGRAM PARENT_PATH program_dir)
cmake_path(GET PROGRAM FILENAME program_file)
cmake_path(GET PROGRAM STEM program_name)

execute_process(COMMAND ${TITLE} ${program_file} OUTPUT_VARIABLE title
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The form as the program makes it: its markup, a line "@style", its places.
execute_process(COMMAND ${MARKUP} OUTPUT_VARIABLE form COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${form}" "\n@style\n" split)
if(split LESS 0)
  message(FATAL_ERROR "${MARKUP}: no form made")
endif()
string(SUBSTRING "${form}" 0 ${split} form_markup)
math(EXPR split "${split} + 8")
string(SUBSTRING "${form}" ${split} -1 form_style)

file(MAKE_DIRECTORY ${OUT})
# The page with the form first in its body, and the style sheet with its places.
file(READ ${SOURCE}/index.html page)
string(FIND "${page}" "<body>\n" body)
if(body LESS 0)
  message(FATAL_ERROR "${SOURCE}/index.html: no <body> line for the form")
endif()
string(REPLACE "<body>\n"
       "<body>\n  <!-- The form as the program makes it, which it adopts. -->\n${form_markup}\n"
       page "${page}")
file(WRITE ${OUT}/index.html "${page}")
file(READ ${SOURCE}/dice.css style)
file(WRITE ${OUT}/dice.css
     "${style}\n/* The form's places, as the program sets them (made by the build). */\n${form_style}")
# Copied over what is there, never removed first: a server may be serving it.
file(COPY ${SOURCE}/offline.js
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
