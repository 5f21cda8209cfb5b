# dice_releases(DATE_VAR RELEASES_VAR): the releases as debian/changelog
# lists them, the one place that they are written: the latest one's date
# (YYYY-MM-DD, UTC) for the manual, and every one as AppStream <release>
# elements for the metadata. The latest version must be the project's.
function(dice_releases date_var releases_var)
  set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  execute_process(COMMAND dpkg-parsechangelog -l ${changelog} --all --format rfc822
                  OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\nVersion: [^\n]*" versions "\n${entries}")
  list(TRANSFORM versions REPLACE "^\nVersion: " "")
  list(GET versions 0 latest)
  if(NOT latest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog's latest version is ${latest}, the project's "
                        "${PROJECT_VERSION}: add an entry (dch -v ${PROJECT_VERSION})")
  endif()
  set(releases "")
  set(offset 0)
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  foreach(version IN LISTS versions)
    foreach(field Timestamp Changes)
      execute_process(COMMAND dpkg-parsechangelog -l ${changelog} --offset ${offset} --count 1
                              -S ${field}
                      OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # string(TIMESTAMP) tells a given time only through SOURCE_DATE_EPOCH.
    set(ENV{SOURCE_DATE_EPOCH} ${Timestamp})
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    if(offset EQUAL 0)
      set(${date_var} ${date} PARENT_SCOPE)
    endif()
    # Each "* item" of the entry, its continuation lines joined, as a list item.
    string(REGEX REPLACE "^\n?[^ ]+ \\([^)]*\\)[^\n]*" "" Changes "${Changes}")
    string(REGEX REPLACE "\n[ .]*(\n|$)" "\\1" Changes "${Changes}")
    string(REGEX REPLACE "\n +\\* +" "\n*" Changes "${Changes}")
    string(REGEX REPLACE "\n +" " " Changes "${Changes}")
    string(REPLACE "&" "&amp;" Changes "${Changes}")
    string(REPLACE "<" "&lt;" Changes "${Changes}")
    string(REPLACE ">" "&gt;" Changes "${Changes}")
    string(REGEX REPLACE "^\n\\*" "" Changes "${Changes}")
    string(REPLACE "\n*" "</li>\n          <li>" Changes "${Changes}")
    string(APPEND releases "    <release version=\"${version}\" date=\"${date}\">\n"
           "      <description>\n        <ul>\n          <li>${Changes}</li>\n"
           "        </ul>\n      </description>\n    </release>\n")
    math(EXPR offset "${offset} + 1")
  endforeach()
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  string(REGEX REPLACE "\n$" "" releases "${releases}")
  set(${releases_var} "${releases}" PARENT_SCOPE)
endfunction()
