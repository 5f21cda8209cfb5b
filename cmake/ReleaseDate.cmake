# dice_release_date(VAR): the release's date, YYYY-MM-DD in UTC, for the
# metadata and the manual. It is the last commit's, as the package's file
# times are: SOURCE_DATE_EPOCH when set (string(TIMESTAMP) reads it), else
# the commit's own time, else today (a tree without its history).
function(dice_release_date var)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
      string(TIMESTAMP date "%Y-%m-%d" UTC)
      unset(ENV{SOURCE_DATE_EPOCH})
      set(${var} ${date} PARENT_SCOPE)
      return()
    endif()
  endif()
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  set(${var} ${date} PARENT_SCOPE)
endfunction()
