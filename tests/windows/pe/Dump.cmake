# What the binutils print of the program and of its own objects, for the
# release checks, which run under Wine and cannot start them:
#   cmake -DOBJDUMP=... -DNM=... -DEXE=... -DOBJECTS=LIST_FILE -DOUT=DIR -P Dump.cmake
set(ENV{TZ} UTC)  # objdump prints the time stamp in local time
execute_process(COMMAND ${OBJDUMP} -x ${EXE} OUTPUT_FILE ${OUT}/Dice.objdump.txt
                COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${OBJECTS} objects)
execute_process(COMMAND ${NM} --undefined-only --print-file-name ${objects}
                OUTPUT_FILE ${OUT}/ProgramObjects.nm.txt COMMAND_ERROR_IS_FATAL ANY)
